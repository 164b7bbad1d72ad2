#pragma once

#include "core/record.h"
#include "core/service.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace zembra {

// What the notice would announce now: due reminders and due collections of the active company,
// and the keys of both ("r:<id>:<notify_at>", "c:<movement id>:<due date>:<remaining>").
struct DueNotifications {
    Records reminders;
    Records collections;
    QSet<QString> keys;
    std::optional<qint64> open_total;  // see Service::DueItems
};

// The last collection of due items. It stays valid while nothing was written to the file, the
// company and the day are the same, and no further reminder has reached its notify time; so a
// tick with nothing new costs two pragma reads instead of the whole collection.
struct DueWatch {
    std::optional<DueNotifications> items;
    std::optional<qint64> company_id;
    DataStamp stamp;
    QDateTime computed_at;
    QString next_notify_at;
    // Counts the collections, so that a check that found nothing new is not repeated.
    qint64 generation = 0;
    std::optional<qint64> nothing_new_in;
};

QString reminder_key(const Record& reminder);
QString collection_key(const Record& item);

}  // namespace zembra
