// Sign-out and the closing sequence, which decide how the cycle of the program goes on.
#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/long_work.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QDialog>
#include <QTimer>

namespace zembra {

void MainWindow::logout() {
    logging_out = true;
    close();
}

// False when the backup failed and the user would rather not close without one.
bool MainWindow::take_closing_backup() {
    const QString mode = s.settings().value(QStringLiteral("backup_mode"));
    if (restored || !s.user() || (mode != u"Program kapanırken" && mode != u"Her ikisi"))
        return true;
    try {
        with_progress(this, QStringLiteral("Kapanış yedeği alınıyor…"),
                      [this] { backups.create(std::nullopt, AUTO_DB_PREFIX, true); });
        if (!backups.last_warning().isEmpty())
            warn(QStringLiteral("Kapanış yedeği yerel konuma alındı"), backups.last_warning());
        return true;
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Exit backup failed"), failure);
        return confirm(this, QStringLiteral("Kapanış yedeği alınamadı:\n") +
                                 failure_message(failure) +
                                 QStringLiteral("\nYedek almadan kapatılsın mı?"));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A restore or a manual backup on its way ends by itself; the window stays until then.
    if (long_work_running(this)) {
        logging_out = false;
        event->ignore();
        return;
    }
    // The closing backup waits for the automatic one under way: both copy the same file, and
    // the window's data must stay open until that run has let go of it.
    finish_automatic_backups();
    if (!take_closing_backup()) {
        logging_out = false;
        event->ignore();
        return;
    }
    tick_timer_->stop();
    first_tick_->stop();
    if (notice) notice->close();
    event->accept();
    exit_code_ = (restored || logging_out) ? RESTART_CODE : 0;
    emit ended(*exit_code_);
}

}  // namespace zembra
