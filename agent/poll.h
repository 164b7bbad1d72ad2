#pragma once

// One look at the data file for reminders that have fallen due: what the tray agent claims and
// announces. No widget here, so that tests run it against a fake clock.

#include "agent/file_stamp.h"
#include "core/database.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace zembra::agent {

inline constexpr int POLL_INTERVAL_MS = 15000;
inline constexpr int BUSY_TIMEOUT_MS = 5000;
inline constexpr qint64 DB_UNAVAILABLE_LOG_THROTTLE_SECONDS = 10 * 60;
inline constexpr int PRUNE_AFTER_DAYS = 180;
inline constexpr qint64 PRUNE_EVERY_SECONDS = 60 * 60;

struct DueReminder {
    qint64 id = 0;
    QString title;
    QString notify_at;
    bool missed = false;
};

// The reminders one poll claimed, by notify time. Customer and amount are known only for a
// single reminder: they are shown on the user's own screen, never in a system notification.
struct Announcement {
    std::vector<DueReminder> reminders;
    bool missed = false;
    bool sound = true;
    // The reminder mirrors a dated debit, and its title names the customer.
    bool automatic = false;
    QString customer_title;
    std::optional<qint64> amount;
};

// Lets a line through unless the same line was let through less than `period` ago; a
// persistent fault so writes one line in a period, not one a poll. A line held back does not
// count as written: the period runs from the last line that was.
class LogThrottle {
  public:
    explicit LogThrottle(qint64 period_seconds) : period_(period_seconds) {}
    bool allow(const QString& line, const QDateTime& moment);

  private:
    qint64 period_;
    // When each line was last written; lines older than the period are forgotten.
    QHash<QString, QDateTime> written_;
};

// One poll at a time; `stop` alone may be called from another thread.
class Poller {
  public:
    Poller(QString data_file, std::function<bool()> main_running,
           int busy_timeout_ms = BUSY_TIMEOUT_MS);

    // Never throws: a failure is logged (identical ones at most every ten minutes) and the
    // next poll starts afresh. Claims are committed before this returns.
    std::optional<Announcement> poll();

    // Ends a wait for the other program's write lock at once, now and in every later poll.
    void stop() { stopping_ = true; }

    const QString& data_file() const { return data_file_; }

  private:
    // A due reminder whose key this agent has not yet seen claimed.
    struct Candidate {
        QString key;
        qint64 id = 0;
        QString notify_at;
        QString title;
    };

    // What the last complete look found; while the file stays as it was then and no reminder
    // has come due since, nothing more can be due, and the next poll opens nothing.
    struct Quiet {
        FileStamp file;
        QDateTime at;
        // The earliest notify time still to come then; empty when there was none.
        QString next_due;
        // The due time of the oldest claim that pruning will remove once it is old enough.
        QString oldest_claim;
    };
    // The outcome of one look at the file: what to announce, and whether it was complete.
    struct Look {
        std::optional<Announcement> found;
        bool complete = false;
        bool wrote = false;
        QString next_due;
        QString oldest_claim;
    };

    std::optional<Announcement> poll_at(const QDateTime& moment);
    bool quiet_at(const FileStamp& file, const QDateTime& moment) const;
    bool prune_due(const QDateTime& moment) const;
    Look look(const QDateTime& moment);
    // A connection to the data file when it opens and has the claims of this version; absent
    // otherwise, with `complete` telling whether that was the answer or a failure.
    SqliteHandle open_file(const QDateTime& moment, bool& complete);
    static int wait_for_lock(void* poller, int attempts);
    std::vector<Candidate> unknown_due(Connection& c, const QString& current);
    // Claims what nobody has claimed, in one transaction, committed before this returns.
    Announcement claim_new(Connection& c, const std::vector<Candidate>& unknown,
                           const QString& current);
    void report(const QString& message, std::exception_ptr failure, const QDateTime& moment);

    QString data_file_;
    std::function<bool()> main_running_;
    int busy_timeout_ms_;
    std::atomic<bool> stopping_{false};
    std::optional<Quiet> quiet_;
    // Keys of due reminders known to be claimed, by either program; a poll that finds only
    // these reads the due reminders and does nothing more.
    QSet<QString> known_claimed_;
    std::optional<QDateTime> last_prune_;
    LogThrottle missing_log_{DB_UNAVAILABLE_LOG_THROTTLE_SECONDS};
    LogThrottle failure_log_{DB_UNAVAILABLE_LOG_THROTTLE_SECONDS};
};

}  // namespace zembra::agent
