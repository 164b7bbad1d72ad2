// Renders the sign-in dialog (first run and normal), the recovery dialogs and the main window
// with every page slot into PNG files, to compare them with the intended layout by eye:
// gui_screenshots OUTPUT_FOLDER
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"
#include "ui/main_window/main_window.h"

#include "core/clock.h"
#include "ui/dialogs/reminder_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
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

    // The reminders page with a line of each status, the reminder form and the due notice, at a
    // fixed moment so that the pictures do not change from run to run.
    {
        const clock::Fake time(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
        const qint64 ahmet = data.service->save_customer(
            {{QStringLiteral("title"), QStringLiteral("Ahmet Yılmaz")},
             {QStringLiteral("phone"), QStringLiteral("0532 111 22 33")}});
        const qint64 zeynep = data.service->save_customer(
            {{QStringLiteral("title"), QStringLiteral("Zeynep Kaya Ticaret")}});
        data.service->save_movement(ahmet, QStringLiteral("Borçlandır"), 1250050,
                                    QStringLiteral("2024-03-01T10:00:00"),
                                    QStringLiteral("Mal satışı"), QStringLiteral("2024-03-10"));
        data.service->save_reminder(zeynep, QStringLiteral("Ödeme sözü"),
                                    QStringLiteral("Cuma günü havale yapacak."),
                                    QStringLiteral("2024-03-15T11:00:00"),
                                    QStringLiteral("2024-03-15T10:30:00"),
                                    QStringLiteral("Yüksek"), std::nullopt, 300000, true);
        data.service->save_reminder(ahmet, QStringLiteral("Fiyat teklifi gönder"), QString(),
                                    QStringLiteral("2024-03-18T14:00:00"),
                                    QStringLiteral("2024-03-17T14:00:00"));
        const qint64 done = data.service->save_reminder(
            zeynep, QStringLiteral("Sözleşmeyi imzalat"), QString(),
            QStringLiteral("2024-03-12T09:00:00"), QStringLiteral("2024-03-12T09:00:00"));
        data.service->reminder_action(done, std::nullopt, true);

        MainWindow reminders(*data.service);
        for (QTimer* timer : reminders.findChildren<QTimer*>()) timer->stop();
        reminders.reminder_sound = [] { return true; };
        reminders.navigate(3);
        saved &= save(reminders, folder, QStringLiteral("reminders_page"));
        reminders.findChild<QComboBox*>(QStringLiteral("reminderFilter"))->setCurrentIndex(4);
        saved &= save(reminders, folder, QStringLiteral("reminders_page_all"));

        ReminderDialog fresh(nullptr, *data.service, ahmet);
        saved &= save(fresh, folder, QStringLiteral("reminder_dialog"));
        ReminderDialog edit(nullptr, *data.service, std::nullopt,
                            data.service->reminders().front());
        saved &= save(edit, folder, QStringLiteral("reminder_dialog_edit"));

        reminders.show();
        reminders.tick();
        saved &= reminders.notice && save(*reminders.notice, folder, QStringLiteral("due_notice"));
    }
    return saved ? 0 : 1;
}
