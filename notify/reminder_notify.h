#pragma once

// Due, missed and already announced reminder occurrences, shared by the main program and the
// tray agent. Everything works on a plain connection to the data file: no service, no signed-in
// user, no window. The claim table is the only agreement between the two processes: whoever
// inserts an occurrence's claim first owns its sound and notice.

#include "core/clock.h"
#include "core/database.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <vector>

namespace zembra::notify {

inline constexpr int MISSED_THRESHOLD_MINUTES = 5;
inline const QString REMINDER_KIND = QStringLiteral("reminder");
inline const QString CLAIMED_BY_APP = QStringLiteral("app");
inline const QString CLAIMED_BY_AGENT = QStringLiteral("agent");

// How long the reads and claims below go on trying while the other program holds the write
// lock, beyond what the connection's own busy handler waits. A caller whose connection waits
// as long as it wants (and can be stopped) passes zero: one attempt.
inline constexpr std::chrono::milliseconds WRITE_LOCK_PATIENCE{20000};

// `id`, `title` and `notify_at` of every open reminder of every company whose notify time has
// come, by notify time and id. Nothing more: these may reach a system notification and the log.
Records due_reminders(Connection& connection, const QString& current_time,
                      std::chrono::milliseconds patience = WRITE_LOCK_PATIENCE);

// "r:<id>:<notify_at as stored>", so a snoozed reminder is a new occurrence.
QString dedupe_key(qint64 reminder_id, const QString& notify_at);

// True when `current_time` is more than `threshold_minutes` after `notify_at`.
bool is_missed(const QString& notify_at, const QString& current_time = now(),
               int threshold_minutes = MISSED_THRESHOLD_MINUTES);

bool already_claimed(Connection& connection, const QString& key,
                     std::chrono::milliseconds patience = WRITE_LOCK_PATIENCE);

// Inserts the claim and commits it at once; true exactly when this call inserted it. Must not be
// called inside a transaction of the same connection. Waits out the other process's write.
bool claim(Connection& connection, const QString& key, const QString& kind, qint64 ref_id,
           const QString& due_at, const QString& claimed_by, bool missed);

// One occurrence to claim: its key, the reminder id, the notify time it was due at, and whether
// the claimer found it already missed.
struct Occurrence {
    QString key;
    qint64 ref_id = 0;
    QString due_at;
    bool missed = false;
};

// Claims every occurrence in one transaction, committed before it returns, so that a whole tick
// costs one disk wait and the other process sees all of them at that commit. Gives the keys this
// call inserted; a key already claimed, by either process, is not among them. An occurrence is
// stored as missed when it says so or `missed` is given. Must not be called
// inside a transaction of the same connection.
QSet<QString> claim_all(Connection& connection, const std::vector<Occurrence>& occurrences,
                        const QString& kind, const QString& claimed_by, bool missed = false,
                        std::chrono::milliseconds patience = WRITE_LOCK_PATIENCE);

QString read_setting(Connection& connection, const QString& key, const QString& fallback,
                     std::chrono::milliseconds patience = WRITE_LOCK_PATIENCE);

// Deletes every claim due before `limit` and commits.
void prune_old(Connection& connection, const QString& limit);

// True when the file has the claim table (schema version 8 or later).
bool schema_ready(Connection& connection);

}  // namespace zembra::notify
