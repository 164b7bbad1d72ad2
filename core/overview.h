#pragma once

#include "core/service.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// A collection item that is due today or late, as the overview lists it.
struct DueCollection {
    qint64 item_id = 0;
    qint64 customer_id = 0;
    QString title;  // the customer's
    qint64 remaining = 0;
    QString effective_due;  // YYYY-MM-DD
    qint64 late_days = 0;
    bool done = false;  // follow-up closed
};

// An open reminder to notify within the next seven days or earlier.
struct ComingReminder {
    qint64 id = 0;
    qint64 customer_id = 0;
    QString customer_title;
    QString title;
    std::optional<qint64> expected_amount;
    QString notify_at;
    bool due = false;  // its notification time has come
};

// One line of the attention table: the entry at `index` of the overview's collections, or of
// its reminders.
struct AttentionRow {
    bool reminder = false;
    size_t index = 0;
};

// Everything the overview shows, from one pass over the movements.
struct Overview {
    Dashboard figures;
    BlacklistSummary blacklist;
    std::vector<DueCollection> collections;  // by effective due date, then id
    std::vector<ComingReminder> reminders;   // by notification time, then id
    // Every collection and reminder, in the order the page lists them: what is due, the latest
    // day first (today's work on top, years-old debts at the bottom), a day's collections before
    // its reminders; then the reminders still ahead, the nearest first.
    std::vector<AttentionRow> attention;
    // The figures and lists change with time alone at this moment (midnight, a reminder falling
    // due or coming within seven days), even when the data file does not.
    QDateTime valid_until;
};

// The overview of a company as of `now` on the given connection; Service::overview runs it on
// the service's connection, the window on a read-only one of its own thread.
Overview compute_overview(Connection& connection, std::optional<qint64> company_id,
                          const QDateTime& now);

}  // namespace zembra
