#include "app/run.h"

#include "app/command_line.h"
#include "app/config.h"
#include "app/cycle.h"
#include "app/failure_handler.h"
#include "app/instance_lock.h"
#include "core/log.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <cstdio>

namespace zembra {
namespace {

QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Until the sign-in dialog and the main window exist, a cycle opens the data file, builds
// the service on it and ends.
int open_and_end(Database& db) {
    Service service(db);
    log::info(QStringLiteral("Data file ready: ") + db.path());
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    const auto parsed = parse_command_line(arguments_of(argc, argv), config::DATA_DIR());
    if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
        std::fprintf(early->status == 0 ? stdout : stderr, "%s\n",
                     early->text.toLocal8Bit().constData());
        return early->status;
    }
    const QString data_dir = QDir(std::get<CommandLine>(parsed).data_dir).absolutePath();

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(config::APP_NAME);
    QCoreApplication::setOrganizationName(config::ORGANIZATION);
    QCoreApplication::setApplicationVersion(config::VERSION);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));

    if (!prepare_data_folder(data_dir)) {
        std::fprintf(stderr, "Veri klasörü oluşturulamadı: %s\n",
                     QDir::toNativeSeparators(data_dir).toLocal8Bit().constData());
        return 1;
    }
    log::attach(main_log_path(data_dir), LOG_MAX_BYTES, LOG_BACKUPS);

    const Presenter presenter = Presenter::console();
    InstanceLock lock(QDir(data_dir).filePath(QStringLiteral("application.lock")));
    if (!lock.acquire()) {
        presenter.warning(QStringLiteral(
            "Bu veri klasörü için uygulama zaten açık. Açık pencereyi kullanın."));
        return 1;
    }
    install_failure_handler(presenter);
    const int status = run_cycles(data_dir, open_and_end, presenter);
    log::detach();
    return status;
}

}  // namespace zembra
