/*
 * Finds due reminders and settles which process announces each occurrence, using single SQL
 * statements or one short transaction. Database work runs through a retry helper that absorbs
 * SQLite lock errors up to a time limit. Due times are compared in SQL as stored text, so
 * selection and pruning need one fixed layout; only the missed test parses them. Ownership rests
 * on INSERT OR IGNORE and the change count read straight after it: one means this call won, zero
 * means the key was already there.
 */
#include "notify/reminder_notify.h"

#include "core/error.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace zembra::notify {
namespace {

// The schema version that brought the claim table.
constexpr int CLAIMS_SCHEMA_VERSION = 8;

// Extended result codes keep the primary code in their low byte, so SQLITE_BUSY_SNAPSHOT (517)
// also counts as SQLITE_BUSY (5).
bool is_busy(const DatabaseError& error) {
    const int primary = error.code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The other program may hold the write lock for the length of one of its transactions; the
// connection given may have been opened without a busy timeout of its own.
template <class Work>
auto patiently(std::chrono::milliseconds patience, Work&& work) -> decltype(work()) {
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DatabaseError& error) {
            // Patience is tested only after a failure, so the work runs at least once. Errors
            // other than a lock are passed on at once.
            if (!is_busy(error) || waited.elapsed() >= patience.count()) throw;
            // Pauses grow by 1 ms per attempt and stay at 20 ms, so a brief lock costs little and
            // a long one does not spin.
            QThread::msleep(static_cast<unsigned long>(std::min(attempt, 20)));
        }
    }
}

// Local wall-clock time as stored, read without a zone so that the arithmetic is plain.
QDateTime wall_clock(const QString& text) {
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(11, 8), Qt::ISODate);
    // The length test comes first, so that `text[10]` is never read past the end. Anything after
    // the seconds is ignored.
    if (text.size() < 19 || text[10] != u'T' || !date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

Records due_reminders(Connection& connection, const QString& current_time,
                      std::chrono::milliseconds patience) {
    return patiently(patience, [&] {
        return connection.rows(
            QStringLiteral("SELECT id, title, notify_at FROM reminders "
                           "WHERE done=0 AND deleted_at IS NULL AND notify_at <= ? "
                           "ORDER BY notify_at, id"),
            {current_time});
    });
}

QString dedupe_key(qint64 reminder_id, const QString& notify_at) {
    return QStringLiteral("r:%1:%2").arg(reminder_id).arg(notify_at);
}

bool is_missed(const QString& notify_at, const QString& current_time, int threshold_minutes) {
    const QDateTime due = wall_clock(notify_at);
    const QDateTime current = wall_clock(current_time);
    if (!due.isValid() || !current.isValid()) return false;
    // Strictly greater: with a threshold of 5, a reminder due at 09:00:00 is not missed at
    // 09:05:00 (300 s) but is at 09:05:01.
    return due.secsTo(current) > qint64(threshold_minutes) * 60;
}

// A false answer may be outdated a moment later, since the other process can insert in between;
// only a claim settles ownership.
bool already_claimed(Connection& connection, const QString& key,
                     std::chrono::milliseconds patience) {
    return patiently(patience, [&] {
        return !connection
                    .scalar(
                        QStringLiteral("SELECT 1 FROM reminder_notifications WHERE dedupe_key=?"),
                        {key})
                    .isNull();
    });
}

bool claim(Connection& connection, const QString& key, const QString& kind, qint64 ref_id,
           const QString& due_at, const QString& claimed_by, bool missed) {
    // Inside an open transaction the insert would not be committed and so would not be a claim.
    if (!sqlite3_get_autocommit(connection.handle()))
        throw std::logic_error("claim called inside an open transaction");
    return patiently(WRITE_LOCK_PATIENCE, [&] {
        connection.exec(QStringLiteral("INSERT OR IGNORE INTO reminder_notifications(dedupe_key, "
                                       "kind, ref_id, due_at, claimed_by, claimed_at, missed) "
                                       "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                        {key, kind, ref_id, due_at, claimed_by, now(), missed ? 1 : 0});
        return connection.changes() == 1;
    });
}

namespace {

// Rolls an unfinished claim transaction back, so that a failure leaves no half-claimed tick.
class ClaimScope {
  public:
    explicit ClaimScope(Connection& connection) : connection_(connection) {
        // Takes the write lock before the first insert. If this throws, the destructor does not
        // run, and there is no transaction to undo.
        connection_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~ClaimScope() {
        // The raw call returns an error code instead of throwing, which matters while an exception
        // is already unwinding.
        if (!committed_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ClaimScope(const ClaimScope&) = delete;
    ClaimScope& operator=(const ClaimScope&) = delete;
    void commit() {
        connection_.exec(QStringLiteral("COMMIT"));
        // Set only after COMMIT succeeds. If it throws, the destructor rolls back, so a retry can
        // begin a new transaction.
        committed_ = true;
    }

  private:
    Connection& connection_;
    bool committed_ = false;
};

}  // namespace

QSet<QString> claim_all(Connection& connection, const std::vector<Occurrence>& occurrences,
                        const QString& kind, const QString& claimed_by, bool missed,
                        std::chrono::milliseconds patience) {
    if (occurrences.empty()) return {};
    if (!sqlite3_get_autocommit(connection.handle()))
        throw std::logic_error("claim_all called inside an open transaction");
    return patiently(patience, [&] {
        // Created afresh on each attempt, so keys from a rolled-back attempt are not reported as
        // won.
        QSet<QString> won;
        ClaimScope scope(connection);
        const QString claimed_at = now();
        for (const Occurrence& occurrence : occurrences) {
            connection.exec(
                QStringLiteral("INSERT OR IGNORE INTO reminder_notifications(dedupe_key, kind, "
                               "ref_id, due_at, claimed_by, claimed_at, missed) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                {occurrence.key, kind, occurrence.ref_id, occurrence.due_at, claimed_by, claimed_at,
                 missed || occurrence.missed ? 1 : 0});
            // A key listed twice is inserted once; the second insert changes nothing.
            if (connection.changes() == 1) won.insert(occurrence.key);
        }
        // Only what is committed counts as claimed.
        scope.commit();
        return won;
    });
}

QString read_setting(Connection& connection, const QString& key, const QString& fallback,
                     std::chrono::milliseconds patience) {
    const QVariant value = patiently(patience, [&] {
        return connection.scalar(QStringLiteral("SELECT value FROM settings WHERE key=?"), {key});
    });
    return value.isNull() ? fallback : value.toString();
}

// A claim due exactly at `limit` stays. Once a claim is deleted its key can be won again, so a
// limit past the notify time of a still open reminder lets it be announced twice.
void prune_old(Connection& connection, const QString& limit) {
    patiently(WRITE_LOCK_PATIENCE, [&] {
        connection.exec(QStringLiteral("DELETE FROM reminder_notifications WHERE due_at < ?"),
                        {limit});
    });
}

bool schema_ready(Connection& connection) {
    return patiently(WRITE_LOCK_PATIENCE, [&] {
        // SQLite reports 0 for a file whose version was never set, which gives false.
        return connection.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() >=
               CLAIMS_SCHEMA_VERSION;
    });
}

}  // namespace zembra::notify
