#pragma once

// The tray agent: its icon and menu, the poll timer, the announcements and pop-ups, and the
// way from a notice to the main program's reminders page.

#include "agent/agent_lock.h"
#include "agent/background_poll.h"
#include "agent/notice_text.h"
#include "agent/poll.h"
#include "agent/reminder_popup.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zembra::agent {

inline constexpr int FIRST_POLL_MS = 200;
inline constexpr int POPUP_SNOOZE_MS = 15 * 60 * 1000;
inline constexpr int TRAY_MESSAGE_MS = 10000;

struct AgentSettings {
    QString data_dir;
    int poll_interval_ms = POLL_INTERVAL_MS;
    int popup_snooze_ms = POPUP_SNOOZE_MS;
    int busy_timeout_ms = BUSY_TIMEOUT_MS;
    QString main_program;
    // Whether the main program works on the data folder now.
    std::function<bool()> main_running;
    // Other copies of the data file found elsewhere; only logged.
    std::function<QStringList()> find_stray_copies;
    // Tries the single-instance lock again before each poll until it is held; another agent
    // that took it meanwhile ends this one. Absent: nothing to take.
    std::function<LockState()> take_lock;

    // The settings of the real program for `data_dir`. Tests of the whole program may shorten
    // the poll with ZEMBRA_TEST_AGENT_POLL_MS and name a stand-in for the main program with
    // ZEMBRA_TEST_MAIN_PROGRAM.
    static AgentSettings for_data_dir(const QString& data_dir);
};

class ReminderAgent : public QObject {
    Q_OBJECT
  public:
    explicit ReminderAgent(AgentSettings settings, QObject* parent = nullptr);
    ~ReminderAgent() override;
    ReminderAgent(const ReminderAgent&) = delete;
    ReminderAgent& operator=(const ReminderAgent&) = delete;

    // Starts a poll in the background unless one is under way; `polled` tells when it ends.
    void poll();
    void announce(const Announcement& announcement);
    // From a tray message or "Göster": the marker, then the main program when it is closed.
    void show_request(std::optional<qint64> reminder_id);
    // "ZEMBRA'yu Aç": starts the main program unless it already runs.
    void open_main();

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menu() { return menu_; }
    std::vector<ReminderPopup*> popups() const;
    std::optional<qint64> last_announced() const { return last_announced_; }
    std::optional<TrayMessage> last_message() const { return last_message_; }

  signals:
    void polled();

  private:
    // False when another agent holds the lock now: this one is ending.
    bool keep_lock();
    void check_environment();
    void show_popup(const QList<qint64>& ids, const PopupContent& content);

    AgentSettings settings_;
    QString data_file_;
    BackgroundPoller poller_;
    bool lock_held_ = false;
    QSystemTrayIcon tray_;
    QMenu menu_;
    QTimer timer_;
    std::optional<qint64> last_announced_;
    std::optional<TrayMessage> last_message_;
    // At most one pop-up for a set of reminders; keyed by their ids in order.
    std::map<QList<qint64>, QPointer<ReminderPopup>> popups_;
};

}  // namespace zembra::agent
