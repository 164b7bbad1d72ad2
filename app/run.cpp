#include "app/run.h"

#include "app/application.h"
#include "app/backup_command.h"
#include "app/command_line.h"
#include "app/cycle.h"
#include "app/failure_handler.h"
#include "app/instance_lock.h"
#include "app/message_boxes.h"
#include "app/session.h"
#include "app/smoke/smoke_test.h"
#include "backup/backup_files.h"
#include "core/config.h"
#include "core/data_privacy.h"
#include "core/error.h"
#include "core/log.h"
#include "ui/branding.h"
#include "ui/theme.h"
#include "ui/translations.h"
#include "ui/typography.h"

#include <QDir>
#include <QIcon>
#include <QStyleFactory>

#include <cstdio>

namespace zembra {
namespace {

QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Fonts, names, icon, style, the Turkish locale and Qt's own texts in Turkish, before any
// window exists. Fails when a font face cannot be registered.
void prepare_application(Application& application) {
    install_fonts(application);
    QApplication::setApplicationName(config::APP_NAME);
    QApplication::setOrganizationName(config::ORGANIZATION);
    QApplication::setApplicationVersion(config::VERSION);
    QApplication::setWindowIcon(QIcon(ICON.path()));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(QString::fromUtf8(STYLE));
    use_turkish(application);
    // The cycle, not the last closed window, decides when the event loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The data folder, the log and the lock exist from here on; the lock is released last.
int run_locked(const QString& data_dir, const Presenter& presenter) {
    InstanceLock lock(QDir(data_dir).filePath(QStringLiteral("application.lock")));
    if (!lock.acquire()) {
        presenter.warning(
            QStringLiteral("Bu veri klasörü için uygulama zaten açık. Açık pencereyi kullanın."));
        log::detach();
        return 1;
    }
    install_failure_handler(presenter);
    // Restores stage their copies only under this lock: any staging folder found now belongs
    // to a run that was killed, and may be as large as the data file.
    backup_files::remove_restore_staging(data_dir);
    const int status = run_cycles(data_dir, run_session, presenter);
    log::detach();
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    const auto parsed = parse_command_line(arguments_of(argc, argv), config::DATA_DIR());
    if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
        std::fprintf(early->status == 0 ? stdout : stderr, "%s\n",
                     early->text.toLocal8Bit().constData());
        return early->status;
    }
    const CommandLine& command_line = std::get<CommandLine>(parsed);
    const QString data_dir = QDir(command_line.data_dir).absolutePath();
    // Before any window, data folder, log or lock: the backup runs beside an open program.
    if (command_line.backup)
        return run_backup_command(argc, argv, data_dir, command_line.backup->folder,
                                  command_line.backup->keep);

    Application application(argc, argv);
    const Presenter presenter = message_boxes(has_screen());
    try {
        prepare_application(application);
    } catch (const std::exception& failure) {
        presenter.critical(failure_message(failure));
        return 1;
    }
    // The acceptance run has a data folder of its own: nothing of the user's is touched.
    if (command_line.smoke_test) return smoke::run_smoke_test(*command_line.smoke_test);
    if (!prepare_data_folder(data_dir)) {
        presenter.critical(QStringLiteral("Veri klasörü oluşturulamadı: ") +
                           QDir::toNativeSeparators(data_dir));
        return 1;
    }
    log::attach(main_log_path(data_dir), LOG_MAX_BYTES, LOG_BACKUPS);
    data_privacy::tighten_and_log(data_dir);
    return run_locked(data_dir, presenter);
}

}  // namespace zembra
