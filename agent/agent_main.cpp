/*
 * Sets the process up for the tray agent, then runs the Qt event loop and returns its status. The
 * data folder and the log are prepared first, so that a failure in the later steps, such as
 * loading fonts, can be logged. A lock held by another running agent ends the process with status
 * 0 before an agent is made; any other answer lets it go on. The lock is made outside the agent's
 * scope because the agent's settings call back into it.
 */
#include "agent/agent_main.h"

#include "agent/agent_lock.h"
#include "agent/reminder_agent.h"
#include "core/config.h"
#include "core/data_privacy.h"
#include "core/log.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "ui/branding.h"
#include "ui/theme.h"
#include "ui/translations.h"
#include "ui/typography.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <utility>

namespace zembra::agent {
namespace {

inline const QString APP_USER_MODEL_ID = QStringLiteral("KORVA.Cari.Desktop");
constexpr qint64 LOG_MAX_BYTES = 1000000;
constexpr int LOG_BACKUPS = 3;
constexpr int LOCK_WAIT_MS = 100;

// A failure that escapes an event handler is logged and the agent goes on: it has no window
// in which to show it.
class AgentApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            log::failure(QStringLiteral("Beklenmeyen hata"), std::current_exception());
            return false;
        }
    }
};

// Without a writable log the agent still works; it says so once where it can.
void attach_log(const QString& data_dir) {
    const QString folder = QDir(data_dir).filePath(QStringLiteral("logs"));
    platform::create_private_folder(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("reminder_agent.log"));
    platform::create_private_file(path);
    // Append mode leaves earlier lines in place while testing that the log can be written. A
    // failure goes to stderr, as the log cannot carry it.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        std::fprintf(stderr, "Günlük dosyası yazılamıyor: %s\n",
                     QDir::toNativeSeparators(path).toLocal8Bit().constData());
    probe.close();
    log::attach(path, LOG_MAX_BYTES, LOG_BACKUPS);
}

}  // namespace

int run_agent(int argc, char** argv) {
    platform::set_application_id(APP_USER_MODEL_ID);
    AgentApplication application(argc, argv);
    // Closing the last pop-up must not end the event loop of a tray program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("KORVA_Cari_Reminder"));
    QApplication::setOrganizationName(config::ORGANIZATION);

    const QString data_dir = QDir(config::DATA_DIR()).absolutePath();
    platform::create_private_folder(data_dir);
    attach_log(data_dir);
    data_privacy::tighten_and_log(data_dir);
    try {
        install_fonts(application);
    } catch (const std::exception& error) {
        log::failure(QStringLiteral("Yazı tipleri yüklenemedi"), error);
    }
    QApplication::setWindowIcon(QIcon(ICON.path()));
    application.setStyleSheet(QString::fromUtf8(STYLE));
    use_turkish(application);

    AgentLock lock(QDir(data_dir).filePath(QStringLiteral("reminder_agent.lock")));
    if (lock.take_and_report(LOCK_WAIT_MS) == LockState::held_elsewhere) {
        log::detach();
        return 0;
    }
    int status = 0;
    {
        // This scope destroys the agent before the log is detached, so lines logged during its
        // teardown still have a log to go to.
        AgentSettings settings = AgentSettings::for_data_dir(data_dir);
        // Zero wait: a retry on a taken lock returns without holding up its caller.
        settings.take_lock = [&lock] { return lock.take_and_report(0); };
        ReminderAgent agent(std::move(settings));
        status = QApplication::exec();
    }
    log::detach();
    return status;
}

}  // namespace zembra::agent
