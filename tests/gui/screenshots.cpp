// Renders the sign-in dialog (first run and normal), the recovery dialogs and the main window
// with every page slot into PNG files, to compare them with the intended layout by eye:
// gui_screenshots OUTPUT_FOLDER
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/service.h"
#include "diagnostics/texts.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/audit_dialog.h"
#include "ui/dialogs/company_dialog.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/dialogs/user_dialog.h"
#include "ui/main_window/aging_strip.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

using namespace zembra;
using namespace accounts_test;

namespace {

// Showing the window and processing events lets it lay itself out and paint before it is grabbed.
// It is hidden again afterwards, so a caller that needs it on screen has to show it anew. An
// existing picture of the same name is overwritten; false means the file could not be written.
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
// The statement and general report dialogs, empty and with a small ledger.
bool save_report_screenshots(const QDir& folder);

// The tray agent's pop-up, for one missed reminder and for several.
bool save_agent_popups(const QDir& folder);
// The import dialog, empty and with a preview.
bool save_import_screenshots(Service& service, const QDir& folder);
// The quick search, alone and over the main window.
bool save_quick_search_screenshots(const QDir& folder);

// Works through the windows in a fixed order, since later pictures rely on users, companies and
// reminders saved earlier. The results are gathered with &=, which unlike && still evaluates its
// right side, so one failed picture does not keep the rest from being made. The exit code is 2 for
// a wrong number of arguments, 1 when something failed and 0 otherwise.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    gui_test::prepare();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes the output folder itself together with its missing parents.
    folder.mkpath(QStringLiteral("."));
    bool saved = true;

    // No user is added to this data folder, which is what brings up the first-run form. The
    // pictures that follow use a second folder, so this one stays without users.
    Workspace first_run;
    LoginDialog setup(*first_run.service);
    saved &= save(setup, folder, QStringLiteral("login_first_run"));

    Workspace data;
    const qint64 id = add_user(*data.db, {QStringLiteral("admin")});
    add_user(*data.db, {QStringLiteral("eski"), QStringLiteral("user"), HASH_PAROLA12,
                        QStringLiteral("legacy")});
    LoginDialog login(*data.service);
    saved &= save(login, folder, QStringLiteral("login"));
    // Name and message are put in directly; no sign-in is attempted, so the picture does not
    // depend on the outcome of one.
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

    // The dialogs above were made with nobody signed in. From here on the service acts as the
    // administrator, up to the change of user near the end.
    data.service->_sign_in(id);
    PasswordDialog password(nullptr, *data.service);
    saved &= save(password, folder, QStringLiteral("password"));
    // Saved before the main window is built, so that the company switcher has more than one
    // company to offer.
    data.service->save_company(QStringLiteral("İkinci Defter"));
    MainWindow window(*data.service);
    window.refresh_company_switcher();
    // The page number is also part of the file name, main_window_0 onwards. The same numbers
    // return below: 0 overview, 2 collections, 3 reminders, 5 backup and 6 settings. Changing the
    // order of the pages means changing those calls too.
    for (int page = 0; page < MainWindow::PAGE_COUNT; ++page) {
        window.navigate(page);
        saved &= save(window, folder, QStringLiteral("main_window_%1").arg(page));
    }
    saved &= save_customer_screenshots(*data.service, folder);
    saved &= save_report_screenshots(folder);

    // The overview and the collections page with a small ledger in the first of two companies.
    {
        // Stands before the first saved entry because lateness is counted from this day. Against
        // 13 March the due dates below are 3 days past for yildiz, today and 5 days ahead for
        // akin, and 27 days past for demir.
        const clock::Fake day(QDateTime(QDate(2024, 3, 13), QTime(12, 0)));
        Workspace shop;
        shop.service->_sign_in(add_user(*shop.db, {QStringLiteral("admin")}));
        shop.service->save_company(QStringLiteral("Şube Defteri"));
        Service& s = *shop.service;
        const auto customer = [&](const QString& title, const QString& phone, bool black = false) {
            return s.save_customer({{"title", title}, {"phone", phone}, {"blacklisted", black}});
        };
        const qint64 yildiz = customer(QStringLiteral("Yıldız Yapı Market"), "0532 111 22 33");
        const qint64 akin = customer(QStringLiteral("Akın Tekstil Ltd. Şti."), "0216 444 55 66");
        const qint64 demir = customer(QStringLiteral("Demir Ticaret"), "0312 777 88 99", true);
        const qint64 ozkan = customer(QStringLiteral("Özkan Gıda"), "");
        s.save_movement(yildiz, QStringLiteral("Borçlandır"), 1250000, "2024-02-01T10:00:00", "",
                        QStringLiteral("2024-03-10"));
        // A partial payment: 1250000 less 250000 leaves 1000000 open on the debt due on 10 March.
        s.save_movement(yildiz, QStringLiteral("Tahsilat"), 250000, "2024-03-05T10:00:00");
        s.save_movement(akin, QStringLiteral("Borçlandır"), 425000, "2024-02-20T10:00:00", "",
                        QStringLiteral("2024-03-13"));
        // The id is kept because the call note further down is attached to this one movement, not
        // to the customer.
        const qint64 later =
            s.save_movement(akin, QStringLiteral("Borçlandır"), 180000, "2024-02-25T10:00:00", "",
                            QStringLiteral("2024-03-18"));
        s.save_movement(demir, QStringLiteral("Borçlandır"), 8475000, "2024-01-15T10:00:00", "",
                        QStringLiteral("2024-02-15"), std::nullopt, true);
        // A credit without any debt, so that the overview also has a customer whose balance lies
        // on the other side.
        s.save_movement(ozkan, QStringLiteral("Alacaklandır"), 60000, "2024-03-01T10:00:00");
        s.collection_action(later, QStringLiteral("Arandı"), QStringLiteral("Cuma günü ödeyecek"));
        s.save_reminder(ozkan, QStringLiteral("İade görüşmesi"), "", "2024-03-16T14:00:00",
                        "2024-03-16T14:00:00");
        s.save_reminder(akin, QStringLiteral("Taksit planı"), "", "2024-03-20T10:00:00",
                        "2024-03-20T10:00:00", QStringLiteral("Normal"), std::nullopt, 300000,
                        true);
        // The time is written straight into the settings and no backup is made. It lies on the day
        // before the fixed day, which is still in order for daily mode; the next picture moves it
        // back one more day.
        s.save_settings({{QStringLiteral("last_backup"), QStringLiteral("2024-03-12T18:30:00")}});
        MainWindow filled(s);
        filled.navigate(0);
        saved &= save(filled, folder, QStringLiteral("overview_filled"));
        // The line about the last verified backup in the warning colour: two days in daily mode.
        s.save_settings({{QStringLiteral("last_backup"), QStringLiteral("2024-03-11T18:30:00")}});
        // Navigates to the page already open so that it takes up the changed setting before the
        // picture.
        filled.navigate(0);
        saved &= save(filled, folder, QStringLiteral("overview_backup_overdue"));
        filled.navigate(2);
        // Widgets are looked up by object name and entries by their Turkish caption, so renaming
        // either in the page needs the same change here.
        filled.findChild<QComboBox*>(QStringLiteral("collection_filter"))
            ->setCurrentText(QStringLiteral("Tüm planlanan"));
        saved &= save(filled, folder, QStringLiteral("collections_filled"));
        // The same list narrowed to one lateness group by a click on the strip.
        auto* strip = filled.findChild<AgingStrip*>();
        // A missing strip counts as a failed picture and the program goes on, instead of following
        // a null pointer.
        saved &= strip != nullptr;
        if (strip) {
            QTest::mouseClick(strip->group_button(ledger::AgeGroup::Due0To30), Qt::LeftButton);
            saved &= save(filled, folder, QStringLiteral("collections_aging_group"));
        }
        const qint64 late_payer = yildiz;
        // The card lives on the stack but has the window as its parent, so it must be declared
        // after the window: it is then destroyed first and the parent no longer tries to delete
        // it.
        CustomerDetail card(&filled, s, late_payer);
        saved &= save(card, folder, QStringLiteral("customer_card_aging"));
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
        // Both times, 11:00 and 10:30, lie before the fixed noon, which makes this the reminder
        // the due notice has to show. The next one lies days ahead, and the third is marked as
        // done right after it is saved.
        data.service->save_reminder(
            zeynep, QStringLiteral("Ödeme sözü"), QStringLiteral("Cuma günü havale yapacak."),
            QStringLiteral("2024-03-15T11:00:00"), QStringLiteral("2024-03-15T10:30:00"),
            QStringLiteral("Yüksek"), std::nullopt, 300000, true);
        data.service->save_reminder(ahmet, QStringLiteral("Fiyat teklifi gönder"), QString(),
                                    QStringLiteral("2024-03-18T14:00:00"),
                                    QStringLiteral("2024-03-17T14:00:00"));
        const qint64 done = data.service->save_reminder(
            zeynep, QStringLiteral("Sözleşmeyi imzalat"), QString(),
            QStringLiteral("2024-03-12T09:00:00"), QStringLiteral("2024-03-12T09:00:00"));
        data.service->reminder_action(done, std::nullopt, true);

        MainWindow reminders(*data.service);
        // Stops the window's timers so that no check for due reminders runs while save() processes
        // events. The one check that is wanted is called by hand further down.
        for (QTimer* timer : reminders.findChildren<QTimer*>()) timer->stop();
        // Stands in for the sound and reports success, so nothing is played while the pictures are
        // made.
        reminders.reminder_sound = [] { return true; };
        reminders.navigate(3);
        saved &= save(reminders, folder, QStringLiteral("reminders_page"));
        // Chosen by position, so a change in the order of the filter's entries changes what this
        // picture shows.
        reminders.findChild<QComboBox*>(QStringLiteral("reminderFilter"))->setCurrentIndex(4);
        saved &= save(reminders, folder, QStringLiteral("reminders_page_all"));

        ReminderDialog fresh(nullptr, *data.service, ahmet);
        saved &= save(fresh, folder, QStringLiteral("reminder_dialog"));
        // Given a reminder instead of a customer, the form opens for editing. It takes the first
        // one the service lists, so the list must not be empty.
        ReminderDialog edit(nullptr, *data.service, std::nullopt,
                            data.service->reminders().front());
        saved &= save(edit, folder, QStringLiteral("reminder_dialog_edit"));

        // save() has hidden the window, so it is shown again before the check that opens the
        // notice.
        reminders.show();
        reminders.tick();
        // The && keeps a missing notice from being dereferenced; it then counts as a failed
        // picture.
        saved &= reminders.notice && save(*reminders.notice, folder, QStringLiteral("due_notice"));
    }
    // Each tab of the settings page, then its forms and the audit view.
    window.navigate(6);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
    // The number of tabs is asked from the widget, so a new settings tab gets its picture without
    // a change here.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        saved &= save(window, folder, QStringLiteral("settings_tab_%1").arg(tab));
    }
    // The start-up warning about a doubtful storage place, with both of its paragraphs.
    {
        // Filled by hand, so no disk is searched and the paths are only text. The sandbox flag
        // brings the first paragraph and the two candidates the second, both worded by the same
        // function the program uses.
        diagnostics::Report report;
        report.sandboxed = true;
        report.candidates = {
            {QStringLiteral("C:\\VTRoot\\HarddiskVolume3\\Users\\ali\\AppData\\Local\\"
                            "KORVA-Cari\\cari.sqlite3"),
             1482752, 0},
            {QStringLiteral("C:\\Users\\ali\\KORVA-Cari\\cari.sqlite3"), 524288, 0}};
        QMessageBox box(QMessageBox::Warning, config::APP_NAME,
                        diagnostics::startup_warning_text(report), QMessageBox::Ok);
        // Left to itself, the box would guess whether the text is rich text; plain text keeps line
        // breaks and paths exactly as written.
        box.setTextFormat(Qt::PlainText);
        saved &= save(box, folder, QStringLiteral("storage_warning"));
    }
    UserDialog new_user(nullptr, *data.service);
    saved &= save(new_user, folder, QStringLiteral("user_dialog"));
    // With an existing company the dialog opens for editing; below, without one, it opens empty
    // for a new company.
    CompanyDialog main_company(nullptr, *data.service, data.service->companies().front());
    saved &= save(main_company, folder, QStringLiteral("company_dialog_main"));
    CompanyDialog new_company(nullptr, *data.service);
    saved &= save(new_company, folder, QStringLiteral("company_dialog_new"));
    AuditDialog audit(nullptr, *data.db);
    saved &= save(audit, folder, QStringLiteral("audit_dialog"));

    // The backup page with a few copies listed.
    Backups copies(*data.service);
    // One backup of each kind is made before the page is opened: a plain one, one with the
    // automatic prefix, an Excel file and two safety copies. Both tabs of the page then have lines
    // to show.
    copies.create();
    copies.create(std::nullopt, AUTO_DB_PREFIX, true);
    copies.create_excel(false);
    safety_backup(copies, PRE_DELETE_PREFIX);
    safety_backup(copies, PRE_IMPORT_PREFIX);
    window.navigate(5);
    saved &= save(window, folder, QStringLiteral("backup_page"));
    window.findChild<QTabWidget*>(QStringLiteral("backup_tabs"))->setCurrentIndex(1);
    saved &= save(window, folder, QStringLiteral("backup_page_safety_copies"));
    saved &= save_import_screenshots(*data.service, folder);

    // A user who is not an administrator sees the settings read-only.
    data.service->_sign_in(add_user(*data.db, {QStringLiteral("kasiyer"), QStringLiteral("user")}));
    // A window of its own is built after the change of user, instead of using the administrator's
    // again. Pictures that need administrator rights therefore have to come before this point.
    MainWindow user_window(*data.service);
    user_window.navigate(6);
    saved &= save(user_window, folder, QStringLiteral("settings_user"));
    user_window.navigate(5);
    saved &= save(user_window, folder, QStringLiteral("backup_page_user"));
    saved &= save_agent_popups(folder);
    saved &= save_quick_search_screenshots(folder);
    return saved ? 0 : 1;
}
