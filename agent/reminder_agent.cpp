/*
 * Runs the tray side of the reminders: a timer starts background polls, and what a poll finds
 * becomes a tray message, a sound if wanted and a pop-up. Results come back through the poller's
 * finished signal and go to announce. A click on the tray message and the pop-up's show button
 * both end in show_request, which leaves a marker and starts the main program if it is closed.
 * Each poll first passes keep_lock, which can end the process instead.
 */
#include "agent/reminder_agent.h"

#include "agent/main_program.h"
#include "core/config.h"
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "notify/sound.h"
#include "platform/platform.h"
#include "platform/private_files.h"
#include "ui/branding.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>

#include <utility>

namespace zembra::agent {
namespace {

// An unset variable becomes an empty string, which toInt refuses, so it gives the fallback just as
// "abc", "0" and "-5" do; "250" gives 250.
int positive_setting(const char* name, int fallback) {
    bool number = false;
    const int value = platform::environment(name).value_or(QString()).toInt(&number);
    return number && value > 0 ? value : fallback;
}

// The list must not be empty, because front() is read at once; announce returns early for an empty
// one. Several reminders share one card: three of them give count_text(3) as the title, no
// customer and no amount, and the time of the first.
PopupContent popup_content(const Announcement& announcement) {
    const DueReminder& first = announcement.reminders.front();
    if (announcement.reminders.size() > 1)
        return {announcement.missed,
                {},
                count_text(announcement.reminders.size()),
                std::nullopt,
                first.notify_at};
    return {announcement.missed, announcement.customer_title, first.title, announcement.amount,
            first.notify_at};
}

}  // namespace

// take_lock stays empty here, so unless the caller sets it, keep_lock lets polls through without a
// lock. The lambdas copy data_dir, since they run after this call has returned and the reference
// may be gone.
AgentSettings AgentSettings::for_data_dir(const QString& data_dir) {
    AgentSettings settings;
    settings.data_dir = data_dir;
    settings.poll_interval_ms = positive_setting("ZEMBRA_TEST_AGENT_POLL_MS", POLL_INTERVAL_MS);
    const QString stand_in = platform::environment("ZEMBRA_TEST_MAIN_PROGRAM").value_or(QString());
    settings.main_program = stand_in.isEmpty() ? default_main_program() : stand_in;
    settings.main_running = [data_dir] { return main_app_running(data_dir); };
    settings.find_stray_copies = [data_dir] {
        QStringList copies;
        for (const diagnostics::FoundFile& copy :
             diagnostics::find_candidate_databases(QDir(data_dir).filePath(config::DB_NAME)))
            copies << copy.path;
        return copies;
    };
    return settings;
}

// The initializers read settings_, not the moved-from parameter, and they run in the order of
// declaration in the class: settings_, data_file_, poller_. Reordering those members would build
// the path or the poller from members that do not exist yet.
ReminderAgent::ReminderAgent(AgentSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      data_file_(QDir(settings_.data_dir).filePath(config::DB_NAME)),
      poller_(std::make_unique<Poller>(
          data_file_, settings_.main_running ? settings_.main_running : [] { return false; },
          settings_.busy_timeout_ms)) {
    platform::create_private_folder(settings_.data_dir);
    connect(&poller_, &BackgroundPoller::finished, this,
            [this](const std::optional<Announcement>& found) {
                // An empty result still emits polled, so a listener learns of the end of a poll
                // that found nothing.
                if (found) announce(*found);
                emit polled();
            });

    tray_.setIcon(QIcon(ICON.path()));
    tray_.setToolTip(AGENT_TITLE);
    menu_.addAction(QStringLiteral("ZEMBRA'yu Aç"), this, [this] { open_main(); });
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Çıkış"), this, [] { QCoreApplication::quit(); });
    tray_.setContextMenu(&menu_);
    // The id is read at the time of the click, so it is the latest announcement that opens, even
    // if an older message was clicked.
    connect(&tray_, &QSystemTrayIcon::messageClicked, this,
            [this] { show_request(last_announced_); });
    tray_.show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        log::warning(
            QStringLiteral("Sistem tepsisi bulunamadı; hatırlatmalar yalnızca açılır "
                           "pencereyle gösterilecek"));

    check_environment();

    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(settings_.poll_interval_ms);
    // The repeating timer fires only after a full interval; this single shot brings the first poll
    // forward to 200 ms after the start.
    QTimer::singleShot(FIRST_POLL_MS, this, [this] { poll(); });
    log::info(QStringLiteral("REMINDER_AGENT_STARTED pid=%1 exe=%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QCoreApplication::applicationFilePath()));
}

ReminderAgent::~ReminderAgent() {
    // Taken out first: a pop-up's end removes it from the open set.
    const auto open = std::exchange(popups_, {});
    // Pop-ups have no parent widget, so the ones still open have to be deleted here; a null
    // pointer marks one that is already gone.
    for (const auto& [ids, popup] : open)
        if (popup) delete popup.data();
}

void ReminderAgent::check_environment() {
    if (!settings_.find_stray_copies) return;
    // A failed search is only logged, so it cannot break the constructor that calls this.
    try {
        if (!settings_.find_stray_copies().isEmpty())
            log::warning(QStringLiteral("Birden fazla KORVA CARİ veri konumu tespit edildi, "
                                        "yalnızca beklenen konum kullanılıyor: %1")
                             .arg(QDir::toNativeSeparators(data_file_)));
    } catch (...) {
        log::failure(QStringLiteral("Ortam kontrolü başarısız"), std::current_exception());
    }
}

void ReminderAgent::poll() {
    if (keep_lock()) poller_.start();
}

// Once the lock is held the answer is remembered and take_lock is not called again.
bool ReminderAgent::keep_lock() {
    if (lock_held_ || !settings_.take_lock) return true;
    switch (settings_.take_lock()) {
        case LockState::held:
            lock_held_ = true;
            return true;
        case LockState::unavailable:
            // The claims still keep two agents from announcing the same reminder.
            return true;
        case LockState::held_elsewhere:
            // exit() only asks the event loop to end and then returns. Stopping the timer and
            // returning false keep this agent from polling in the meantime.
            timer_.stop();
            QCoreApplication::exit(0);
            return false;
    }
    return true;
}

void ReminderAgent::announce(const Announcement& announcement) {
    if (announcement.reminders.empty()) return;
    // Set before the message appears, because a click on it reads this id.
    last_announced_ = announcement.reminders.front().id;

    const TrayMessage message = tray_message(announcement);
    tray_.showMessage(message.title, message.text, QSystemTrayIcon::Information, TRAY_MESSAGE_MS);
    last_message_ = message;
    log::info(announcement.missed ? QStringLiteral("MISSED_REMINDER_NOTIFICATION_SHOWN")
                                  : QStringLiteral("REMINDER_NOTIFICATION_SHOWN"));

    QList<qint64> ids;
    QStringList listed;
    for (const DueReminder& reminder : announcement.reminders) {
        ids.append(reminder.id);
        listed.append(QString::number(reminder.id));
    }
    log::info(QStringLiteral("REMINDER_ANNOUNCED: ") + listed.join(u','));

    // The sound is tried only when the announcement asks for it, and logged only when playing
    // reports success.
    if (announcement.sound && play_reminder_sound())
        log::info(QStringLiteral("REMINDER_SOUND_PLAYED"));

    show_popup(ids, popup_content(announcement));
}

// Does nothing while a pop-up for the same ids is open, so a snoozed card and a new announcement
// cannot put up two. ids must hold at least one id; announce sees to that.
void ReminderAgent::show_popup(const QList<qint64>& ids, const PopupContent& content) {
    if (const auto open = popups_.find(ids); open != popups_.end() && open->second) return;
    const qint64 first = ids.front();
    auto* popup = new ReminderPopup(
        content, [this, first] { show_request(first); },
        [this, ids, content] {
            // Snoozing shows the same content again after the delay (900000 ms by default) without
            // another poll. The timer is bound to the agent, so nothing fires once the agent is
            // destroyed.
            QTimer::singleShot(settings_.popup_snooze_ms, this,
                               [this, ids, content] { show_popup(ids, content); });
        });
    popups_[ids] = popup;
    // Qt clears the QPointer before it emits destroyed, so the entry of the closed pop-up is null
    // here. An entry that is not null belongs to a newer pop-up for the same ids and must stay.
    connect(popup, &QObject::destroyed, this, [this, ids] {
        if (const auto open = popups_.find(ids); open != popups_.end() && !open->second)
            popups_.erase(open);
    });
    popup->show_bottom_right();
    log::info(QStringLiteral("REMINDER_POPUP_SHOWN: %1").arg(ids.size()));
}

std::vector<ReminderPopup*> ReminderAgent::popups() const {
    std::vector<ReminderPopup*> open;
    for (const auto& [ids, popup] : popups_)
        if (popup) open.push_back(popup.data());
    return open;
}

void ReminderAgent::show_request(std::optional<qint64> reminder_id) {
    log::info(QStringLiteral("REMINDER_OPEN_REQUESTED"));
    // Written before the start, so the request is already in place when the main program comes up.
    // For a program that runs already, the marker is the only thing done here.
    write_marker(settings_.data_dir, reminder_id);
    if (!settings_.main_running || !settings_.main_running())
        start_main_program(settings_.main_program);
}

void ReminderAgent::open_main() {
    // Without a main_running function the program counts as closed, as in show_request; no marker
    // is written here.
    if (settings_.main_running && settings_.main_running()) return;
    start_main_program(settings_.main_program);
}

}  // namespace zembra::agent
