// Renders the sign-in dialog (first run and normal), the recovery dialogs and the main window
// with every page slot into PNG files, to compare them with the intended layout by eye:
// gui_screenshots OUTPUT_FOLDER
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"
#include "backup/backup.h"
#include "ui/dialogs/audit_dialog.h"
#include "ui/dialogs/company_dialog.h"
#include "ui/dialogs/user_dialog.h"
#include "ui/main_window/main_window.h"

#include <QTabWidget>

#include <QApplication>
#include <QDir>

using namespace zembra;
using namespace accounts_test;

namespace {

bool save(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(folder.filePath(name + QStringLiteral(".png")));
    window.hide();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    gui_test::prepare();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    bool saved = true;

    Workspace first_run;
    LoginDialog setup(*first_run.service);
    saved &= save(setup, folder, QStringLiteral("login_first_run"));

    Workspace data;
    const qint64 id = add_user(*data.db, {QStringLiteral("admin")});
    add_user(*data.db, {QStringLiteral("eski"), QStringLiteral("user"), HASH_PAROLA12,
                        QStringLiteral("legacy")});
    LoginDialog login(*data.service);
    saved &= save(login, folder, QStringLiteral("login"));
    gui_test::named<QLineEdit>(login, QStringLiteral("username"))->setText(QStringLiteral("eski"));
    gui_test::named<QLabel>(login, QStringLiteral("error"))
        ->setText(QStringLiteral("Eski şifre hatalı."));
    saved &= save(login, folder, QStringLiteral("login_legacy"));

    RecoveryCodeDialog code(nullptr, QStringLiteral("KRV-7QKM-ZP4D-9XWE-H2TB-C8NV-5RJF"));
    saved &= save(code, folder, QStringLiteral("recovery_code"));
    RecoveryResetDialog reset(nullptr, *data.service);
    saved &= save(reset, folder, QStringLiteral("recovery_reset"));
    TechServiceConfirmDialog confirm(nullptr);
    saved &= save(confirm, folder, QStringLiteral("tech_service_confirm"));
    TechServiceChallengeDialog challenge(nullptr, *data.service, QStringLiteral("admin"),
                                         QStringLiteral("KRV-23456-789AB-CDEFG-HJKLM-NPQRS-T"));
    saved &= save(challenge, folder, QStringLiteral("tech_service_challenge"));

    data.service->_sign_in(id);
    PasswordDialog password(nullptr, *data.service);
    saved &= save(password, folder, QStringLiteral("password"));
    data.service->save_company(QStringLiteral("İkinci Defter"));
    MainWindow window(*data.service);
    window.refresh_company_switcher();
    for (int page = 0; page < MainWindow::PAGE_COUNT; ++page) {
        window.navigate(page);
        saved &= save(window, folder, QStringLiteral("main_window_%1").arg(page));
    }

    // Each tab of the settings page, then its forms and the audit view.
    window.navigate(6);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        saved &= save(window, folder, QStringLiteral("settings_tab_%1").arg(tab));
    }
    UserDialog new_user(nullptr, *data.service);
    saved &= save(new_user, folder, QStringLiteral("user_dialog"));
    CompanyDialog main_company(nullptr, *data.service, data.service->companies().front());
    saved &= save(main_company, folder, QStringLiteral("company_dialog_main"));
    CompanyDialog new_company(nullptr, *data.service);
    saved &= save(new_company, folder, QStringLiteral("company_dialog_new"));
    AuditDialog audit(nullptr, *data.db);
    saved &= save(audit, folder, QStringLiteral("audit_dialog"));

    // The backup page with a few copies listed.
    Backups copies(*data.service);
    copies.create();
    copies.create(std::nullopt, AUTO_DB_PREFIX, true);
    copies.create_excel(false);
    window.navigate(5);
    saved &= save(window, folder, QStringLiteral("backup_page"));

    // A user who is not an administrator sees the settings read-only.
    data.service->_sign_in(
        add_user(*data.db, {QStringLiteral("kasiyer"), QStringLiteral("user")}));
    MainWindow user_window(*data.service);
    user_window.navigate(6);
    saved &= save(user_window, folder, QStringLiteral("settings_user"));
    user_window.navigate(5);
    saved &= save(user_window, folder, QStringLiteral("backup_page_user"));
    return saved ? 0 : 1;
}
