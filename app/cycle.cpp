/*
 * Opens the data file and runs the caller's work on it, over and over while that work returns
 * RESTART_CODE. Each cycle checks the storage place before the work starts. The presenter's
 * functions may be empty, in which case nothing is shown but the flow stays the same.
 */
#include "app/cycle.h"

#include "core/config.h"
#include "core/error.h"
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/texts.h"
#include "platform/private_files.h"

#include <QDir>

namespace zembra {
namespace {

// A doubtful storage place is worth a warning, never a failed start.
void warn_about_storage(Database& db, const QString& data_dir, const Presenter& presenter) {
    try {
        show_storage_warning(db, data_dir, presenter);
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Startup diagnostics failed"), failure);
    }
}

}  // namespace

bool prepare_data_folder(const QString& data_dir) {
    // The logs folder is tried only after the data folder succeeded.
    return platform::create_private_folder(data_dir) &&
           platform::create_private_folder(QDir(data_dir).filePath(QStringLiteral("logs")));
}

QString main_log_path(const QString& data_dir) {
    return QDir(data_dir).filePath(QStringLiteral("logs/korva.log"));
}

void show_storage_warning(Database& db, const QString& data_dir, const Presenter& presenter) {
    const diagnostics::Report report = diagnostics::collect(db.path(), data_dir);
    if (!report.sandboxed && report.candidates.empty()) return;
    // Asked only when there is something to warn about.
    if (!diagnostics::should_warn(db)) return;
    if (presenter.warning) presenter.warning(diagnostics::startup_warning_text(report));
    // Marked after the warning was shown: if showing it throws, the mark is not set and a later
    // start can try again.
    diagnostics::mark_warned(db);
}

int run_cycles(const QString& data_dir, const CycleBody& body, const Presenter& presenter) {
    const QString db_path = QDir(data_dir).filePath(config::DB_NAME);
    for (;;) {
        int code = 0;
        try {
            // The database lives inside the try block, so it is destroyed before the next cycle
            // opens the same file; code is declared outside to outlast it.
            Database db(db_path);
            log::info(QStringLiteral("Data file opened: ") + QDir::toNativeSeparators(db_path));
            warn_about_storage(db, data_dir, presenter);
            code = body(db);
        } catch (const std::exception& error) {
            log::failure(QStringLiteral("Startup failed"), error);
            if (presenter.critical)
                presenter.critical(QStringLiteral("Uygulama açılamadı: ") + failure_message(error) +
                                   QStringLiteral("\nGünlük: ") +
                                   QDir::toNativeSeparators(main_log_path(data_dir)));
            return 1;
        }
        if (code != RESTART_CODE) return code;
    }
}

}  // namespace zembra
