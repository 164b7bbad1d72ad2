// Renders the sign-in dialog (first run and normal), the recovery dialogs and the main window
// with every page slot into PNG files, to compare them with the intended layout by eye:
// gui_screenshots OUTPUT_FOLDER
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"
#include "ui/main_window/main_window.h"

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

// The customers page, the card and the entry dialogs, empty and with sample customers.
bool save_customer_screenshots(Service& service, const QDir& folder);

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
    saved &= save_customer_screenshots(*data.service, folder);
    return saved ? 0 : 1;
}
