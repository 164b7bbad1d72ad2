/*
 * Reads and writes single values of the settings table and uses one of them to space out the
 * environment warning. The check only reads; the caller has to mark the warning as given, or the
 * next check answers yes again.
 */
#include "core/clock.h"
#include "core/database.h"
#include "diagnostics/diagnostics.h"

#include <QDateTime>

namespace zembra::diagnostics {
namespace {

// Stored times are local wall-clock times; they are compared as written, so a change of
// daylight saving time moves no warning.
QDateTime wall_clock(const QDateTime& time) {
    // Keeps the digits and only relabels them as UTC, so 01:00 to 04:00 is three hours even on a
    // night when the clocks change.
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

}  // namespace

QString get_setting(Database& db, const QString& key, const QString& fallback) {
    const std::optional<Record> row =
        db.one(QStringLiteral("SELECT value FROM settings WHERE key=?"), {key});
    // A missing row and a NULL value both give the fallback, but a stored empty text is returned
    // as it is.
    if (!row || row->is_null(QStringLiteral("value"))) return fallback;
    return row->text(QStringLiteral("value"));
}

void set_setting(Database& db, const QString& key, const QString& value) {
    db.transaction([&](Connection& c) {
        c.exec(QStringLiteral("INSERT INTO settings(key,value) VALUES(?,?) "
                              "ON CONFLICT(key) DO UPDATE SET value=excluded.value"),
               {key, value});
    });
}

bool should_warn(Database& db) {
    const QString stored = get_setting(db, ENVIRONMENT_WARNING_KEY);
    if (stored.isEmpty()) return true;
    const QDateTime last = QDateTime::fromString(stored, Qt::ISODate);
    // A stored text that is not an ISO time counts as no earlier warning.
    if (!last.isValid()) return true;
    const qint64 elapsed = wall_clock(last).secsTo(wall_clock(clock::now()));
    // The bound is inclusive: with a one-day throttle, 86400 elapsed seconds warn again.
    return elapsed >= qint64{WARNING_THROTTLE_DAYS} * 24 * 3600;
}

void mark_warned(Database& db) {
    set_setting(db, ENVIRONMENT_WARNING_KEY, zembra::now());
}

}  // namespace zembra::diagnostics
