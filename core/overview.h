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

// Everything the overview shows, from one pass over the movements. The lists hold the most
// urgent rows, collections first, up to the limit asked for; `more` counts the rows left out.
struct Overview {
    Dashboard figures;
    BlacklistSummary blacklist;
    std::vector<DueCollection> collections;
    std::vector<ComingReminder> reminders;
    qint64 more = 0;
    // The figures and lists change with time alone at this moment (midnight, a reminder falling
    // due or coming within seven days), even when the data file does not.
    QDateTime valid_until;
};

// The overview of a company as of `now` on the given connection; Service::overview runs it on
// the service's connection, the window on a read-only one of its own thread.
Overview compute_overview(Connection& connection, std::optional<qint64> company_id,
                          const QDateTime& now, int limit);

}  // namespace zembra
