// The periodic duties of the 30-second tick: page refresh, automatic backups, the agent's marker.
#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/collections_page.h"
#include "ui/main_window/overview_page.h"
#include "ui/modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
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
    if (!s.user() || restored) return;
    refresh_on_tick();
    if (due(backup_retry)) take_daily_backup();
    if (due(excel_backup_retry)) take_weekly_excel_backup();
    open_pending_reminder();
    show_due_notice();
}

// Due amounts and reminders stay current while their page is on show. Behind an open dialog
// nobody sees the page, and recomputing the overview or the collection list of a large ledger
// is only worth its time when the data file changed or the day (or a reminder's time) moved on.
void MainWindow::refresh_on_tick() {
    if (QApplication::activeModalWidget()) return;
    switch (current_page()) {
        case 0:
            if (!overview_->computing && !overview_->freshness.current(s))
                refresh_dashboard_in_background();
            break;
        case 2:
            if (!collections_->computing && !collections_->freshness.current(s))
                refresh_collections_in_background();
            break;
        case 3:
            refresh();
            break;
        default:
            break;
    }
}

// A failed backup waits 30 minutes instead of failing again on every tick; a successful one
// leaves the retry time alone, since the manager itself knows whether one is due.
void MainWindow::take_daily_backup() {
    try {
        const std::optional<QString> path = backups.daily();
        if (!path) return;
        statusBar()->showMessage(QStringLiteral("Otomatik yedek alındı: ") + *path, 20000);
        if (!backups.last_warning().isEmpty())
            warn(QStringLiteral("Yerel güvenlik yedeği alındı"), backups.last_warning());
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Automatic backup failed"), failure);
        backup_retry = retry_time();
        const QString message = failure_message(failure);
        statusBar()->showMessage(QStringLiteral("Yedekleme başarısız: ") + message);
        warn(QStringLiteral("Otomatik yedek alınamadı"),
             message + QStringLiteral("\nYedek klasörünü ve disk bağlantısını kontrol edin. 30 "
                                      "dakika sonra yeniden denenecek."));
    }
}

void MainWindow::take_weekly_excel_backup() {
    try {
        if (const std::optional<QString> path = backups.weekly_excel())
            statusBar()->showMessage(QStringLiteral("Haftalık Excel yedeği alındı: ") + *path,
                                     20000);
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Weekly Excel backup failed"), failure);
        excel_backup_retry = retry_time();
        statusBar()->showMessage(QStringLiteral("Haftalık Excel yedeği alınamadı: ") +
                                 failure_message(failure));
    }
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
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    modal::ask(box);
}

}  // namespace zembra
