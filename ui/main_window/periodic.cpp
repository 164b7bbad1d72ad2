// The periodic duties of the 30-second tick: page refresh, automatic backups, the agent's marker.
#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/long_work.h"
#include "ui/main_window/backup_page.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/collections_page.h"
#include "ui/main_window/overview_page.h"
#include "ui/main_window/reminders_page.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>

namespace zembra {
namespace {

bool due(const std::optional<QDateTime>& retry) {
    return !retry || clock::now() >= *retry;
}

QDateTime retry_time() {
    return clock::now().addSecs(MainWindow::RETRY_MINUTES * 60);
}

}  // namespace

void MainWindow::tick() {
    // A restore or a manual backup may be using the window's connection on its own thread.
    if (long_work_running(this) || restored || !s.user()) return;
    refresh_on_tick();
    start_automatic_backups();
    open_pending_reminder();
    show_due_notice();
}

// Due amounts and reminders stay current while their page is on show. Behind an open dialog
// nobody sees the page; the overview and the collection list recompute only when the data file
// changed or the day (or a reminder's time) moved on.
void MainWindow::refresh_on_tick() {
    if (QApplication::activeModalWidget()) return;
    switch (current_page()) {
        case 0:
            refresh_dashboard();
            break;
        case 2:
            refresh_collections();
            break;
        case 3:
            if (!reminders_->freshness.current(s)) refresh();
            break;
        default:
            break;
    }
}

// The copies themselves run beside the window with a connection of their own; the window only
// decides, by a settings read, whether one is due, and reports the outcome when the run ends.
// One run at a time: a tick during a run leaves it alone.
void MainWindow::start_automatic_backups() {
    if (backup_->automatic) return;
    const bool daily = due(backup_retry) && backups.daily_due();
    const bool weekly = due(excel_backup_retry) && backups.weekly_excel_due();
    if (!daily && !weekly) return;
    backup_->automatic = std::make_unique<AutomaticBackupRun>(
        s.db().path(), s.user()->integer(QStringLiteral("id")), daily, weekly);
    connect(backup_->automatic.get(), &AutomaticBackupRun::finished, this,
            [this] {
                if (!backup_->finishing) guarded(this, [this] { report_automatic_backups(); });
            });
    statusBar()->showMessage(daily ? QStringLiteral("Otomatik yedek alınıyor…")
                                   : QStringLiteral("Haftalık Excel yedeği hazırlanıyor…"));
    backup_->automatic_progress->show();
}

bool MainWindow::automatic_backups_running() const {
    return backup_->automatic && backup_->automatic->running();
}

void MainWindow::report_automatic_backups() {
    std::unique_ptr<AutomaticBackupRun> run = std::move(backup_->automatic);
    if (!run) return;
    run->wait();
    backup_->automatic_progress->hide();
    statusBar()->clearMessage();
    backup_->outcome = run->outcome();
    // The run's own queued signal may still be on its way; the object goes once it has passed.
    run.release()->deleteLater();
    take_daily_backup();
    take_weekly_excel_backup();
    backup_->outcome.reset();
}

void MainWindow::finish_automatic_backups() {
    if (!backup_->automatic) return;
    if (backup_->automatic->running()) {
        AutomaticBackupRun* run = backup_->automatic.get();
        backup_->finishing = true;
        try {
            with_progress(this, QStringLiteral("Otomatik yedek tamamlanıyor…"),
                          [run] { run->wait(); });
        } catch (...) {
            backup_->finishing = false;
            throw;
        }
        backup_->finishing = false;
    }
    report_automatic_backups();
}

// A failed backup waits 30 minutes instead of failing again on every tick; a successful one
// leaves the retry time alone, since the manager itself knows whether one is due.
void MainWindow::take_daily_backup() {
    if (!backup_->outcome || !backup_->outcome->daily_ran) return;
    const AutomaticBackupOutcome outcome = *backup_->outcome;
    if (outcome.daily_failure) {
        log::failure(QStringLiteral("Automatic backup failed"), outcome.daily_failure);
        backup_retry = retry_time();
        const QString message = detail::message_of(outcome.daily_failure);
        statusBar()->showMessage(QStringLiteral("Yedekleme başarısız: ") + message);
        warn(QStringLiteral("Otomatik yedek alınamadı"),
             message + QStringLiteral("\nYedek klasörünü ve disk bağlantısını kontrol edin. 30 "
                                      "dakika sonra yeniden denenecek."));
        return;
    }
    if (!outcome.daily_file) return;
    statusBar()->showMessage(QStringLiteral("Otomatik yedek alındı: ") + *outcome.daily_file,
                             20000);
    if (!outcome.daily_warning.isEmpty())
        warn(QStringLiteral("Yerel güvenlik yedeği alındı"), outcome.daily_warning);
}

void MainWindow::take_weekly_excel_backup() {
    if (!backup_->outcome || !backup_->outcome->weekly_ran) return;
    const AutomaticBackupOutcome outcome = *backup_->outcome;
    if (outcome.excel_failure) {
        log::failure(QStringLiteral("Weekly Excel backup failed"), outcome.excel_failure);
        excel_backup_retry = retry_time();
        statusBar()->showMessage(QStringLiteral("Haftalık Excel yedeği alınamadı: ") +
                                 detail::message_of(outcome.excel_failure));
        return;
    }
    if (outcome.excel_file)
        statusBar()->showMessage(
            QStringLiteral("Haftalık Excel yedeği alındı: ") + *outcome.excel_file, 20000);
}

// Only the marker's presence matters; its content belongs to the agent and is never read. A
// marker that cannot be deleted is acted on once, not on every tick, and its deletion is tried
// again quietly; one the agent writes anew has a new time stamp and is acted on again.
void MainWindow::open_pending_reminder() {
    const QFileInfo marker(
        QFileInfo(s.db().path()).dir().filePath(QStringLiteral("pending_reminder.json")));
    if (!marker.exists()) {
        undeletable_marker_.reset();
        return;
    }
    const QDateTime written = marker.lastModified();
    const bool acted_on = undeletable_marker_ == written;
    if (QFile::remove(marker.filePath())) {
        undeletable_marker_.reset();
    } else if (!acted_on) {
        log::warning(QStringLiteral("Pending reminder marker could not be deleted: ") +
                     QDir::toNativeSeparators(marker.filePath()));
        undeletable_marker_ = written;
    }
    if (!acted_on) navigate(3);
}

void MainWindow::warn(const QString& title, const QString& text) {
    zembra::warn(this, title, text);
}

}  // namespace zembra
