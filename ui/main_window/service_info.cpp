// The "Teknik Servis Bilgileri" tab of the settings page: the storage diagnostics' report as
// plain text that a user can read out or copy to the technical service.
#include "core/error.h"
#include "core/service.h"
#include "diagnostics/texts.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/settings_page.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUrl>

namespace zembra {

// Administrators also see the customers whose open amounts do not account for their balance:
// ids only, so the report still holds no name or figure.
QStringList MainWindow::_diagnostics_lines() {
    QStringList lines = diagnostics::service_lines(diagnostics::gather_service_facts(
        QFileInfo(s.db().path()).absoluteFilePath(), [this] { return backups.folder(); }));
    if (s.user() && s.user()->text(QStringLiteral("role")) == u"admin")
        lines << ledger::aging_check_lines(s.aging_check().mismatches());
    return lines;
}

void MainWindow::refresh_diagnostics() {
    if (!settings_ || !settings_->diagnostics) return;
    settings_->diagnostics->setPlainText(_diagnostics_lines().join(u'\n'));
}

void MainWindow::copy_diagnostics() {
    refresh_diagnostics();
    if (!settings_ || !settings_->diagnostics) return;
    QApplication::clipboard()->setText(settings_->diagnostics->toPlainText());
    statusBar()->showMessage(QStringLiteral("Teknik servis bilgileri panoya kopyalandı."), 6000);
}

void MainWindow::open_data_folder() {
    const QString folder = QFileInfo(s.db().path()).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        throw UserError(QStringLiteral("Veri klasörü açılamadı."));
}

}  // namespace zembra
