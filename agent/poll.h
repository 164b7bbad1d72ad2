#pragma once

// One look at the data file for reminders that have fallen due: what the tray agent claims and
// announces. No widget here, so that tests run it against a fake clock.

#include "core/database.h"

#include <QDateTime>
#include <QSet>
#include <QString>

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

// Lets a line through when it differs from the last one let through or when `period` has
// passed since then; a persistent fault so writes one line in a period, not one a poll.
class LogThrottle {
  public:
    explicit LogThrottle(qint64 period_seconds) : period_(period_seconds) {}
    bool allow(const QString& line, const QDateTime& moment);
    void reset() { last_line_.reset(); }

  private:
    qint64 period_;
    std::optional<QString> last_line_;
    QDateTime last_at_;
};

class Poller {
  public:
    Poller(QString data_file, std::function<bool()> main_running,
           int busy_timeout_ms = BUSY_TIMEOUT_MS);

    // Never throws: a failure is logged (identical ones at most every ten minutes) and the
    // next poll starts afresh. Claims are committed before this returns.
    std::optional<Announcement> poll();

    const QString& data_file() const { return data_file_; }

  private:
    // A due reminder whose key this agent has not yet seen claimed.
    struct Candidate {
        QString key;
        qint64 id = 0;
        QString notify_at;
        QString title;
    };

    std::optional<Announcement> poll_at(const QDateTime& moment);
    // A connection to the data file when it exists, opens and has the claims of this version.
    SqliteHandle open_file(const QDateTime& moment);
    std::vector<Candidate> unknown_due(Connection& c, const QString& current);
    // Claims what nobody has claimed, in one transaction, committed before this returns.
    Announcement claim_new(Connection& c, const std::vector<Candidate>& unknown,
                           const QString& current);
    void report(const QString& message, std::exception_ptr failure, const QDateTime& moment);

    QString data_file_;
    std::function<bool()> main_running_;
    int busy_timeout_ms_;
    // Keys of due reminders known to be claimed, by either program; a poll that finds only
    // these reads the due reminders and does nothing more.
    QSet<QString> known_claimed_;
    std::optional<QDateTime> last_prune_;
    LogThrottle missing_log_{DB_UNAVAILABLE_LOG_THROTTLE_SECONDS};
    LogThrottle failure_log_{DB_UNAVAILABLE_LOG_THROTTLE_SECONDS};
};

}  // namespace zembra::agent
