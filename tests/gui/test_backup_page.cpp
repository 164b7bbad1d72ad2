/*
 * Drives the backup page through its visible controls: a test signs in, opens a MainWindow on that
 * service, navigates to the page, clicks buttons by caption and reads back labels, tables and
 * message boxes. Files on disk and rows in the database are checked as well, so a message alone
 * does not pass for a result. Dialogs are answered in advance: the file name and the yes or no
 * must be set through modal before the click, and take_shown() afterwards tells what appeared. The
 * last two tests leave the page aside and check how long work, the automatic backup and signing
 * out share the window.
 */
#include "app/cycle.h"
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/clock.h"
#include "core/error.h"
#include "tests/gui/page_fixture.h"
#include "ui/long_work.h"
#include "ui/main_window/main_window.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

using namespace gui_test;
using namespace page_test;

namespace {

// The number navigate() takes for the backup page; the labels and tables below are looked for only
// after going there.
constexpr int BACKUP = 5;

// Joins every label that is named "subheading" and holds a ": ", one per line, so that a test can
// look for "caption: value" without knowing which label carries it or in what order they stand.
QString status_text(const MainWindow& window) {
    QString text;
    for (const QLabel* each : window.findChildren<QLabel*>())
        if (each->objectName() == u"subheading" && each->text().contains(u": "))
            text += each->text() + u'\n';
    return text;
}

// Found by object name, so the string has to change together with the name set in the page;
// findChild gives null for a name that does not exist.
QTableWidget* files_of(const MainWindow& window) {
    return window.findChild<QTableWidget*>(QStringLiteral("backup_files"));
}

QTableWidget* safety_of(const MainWindow& window) {
    return window.findChild<QTableWidget*>(QStringLiteral("safety_copies"));
}

// The label exists even when there is nothing to warn of. Tests therefore ask whether it is
// hidden, not whether it was found.
QLabel* warning_of(const MainWindow& window) {
    return window.findChild<QLabel*>(QStringLiteral("backup_warning"));
}

// Recognised by how its text begins, and returned whole: caption, line break and folder. With no
// such label the result is empty and the comparisons with a full text fail.
QString location_of(const MainWindow& window) {
    for (const QLabel* each : window.findChildren<QLabel*>())
        if (each->text().startsWith(u"Aktif yedek konumu:")) return each->text();
    return QString();
}

// A customer with one debit, in kuruş.
qint64 customer_owing(Service& service, qint64 amount) {
    // Customer and debit both go in through the service, so the balance equals the amount: 100000
    // stands for 1.000,00 TL.
    const qint64 id = service.save_customer({{"title", "Ahmet Yılmaz"}});
    service.save_movement(id, "Borçlandır", amount, now());
    return id;
}

}  // namespace

// Each test makes its own SignedIn data, so files and rows do not pass from one test to the next.
class BackupPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Qt Test calls this before each test function and again before each data row. The record of
    // dialogs is shared by the whole program, so it has to be reset here.
    void init() { modal::reset(); }

    void new_data_file_has_no_backups_yet() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        const QString text = status_text(window);
        QVERIFY2(text.contains("Son yedek dosyası: Henüz yedek yok"), qPrintable(text));
        // Only the caption is checked at this point; the value gets its own check further down,
        // once last_excel_backup has been written.
        QVERIFY(text.contains("Son haftalık Excel yedeği: "));
        QVERIFY(text.contains("Son otomatik DB yedeği: —"));
        QVERIFY(text.contains("Otomatik DB: 0 / 30"));
        QVERIFY(text.contains("Haftalık Excel: 0 / 4"));
        QVERIFY(text.contains("Otomatik yedekleme: Kapalı"));
        QCOMPARE(files_of(window)->rowCount(), 0);
        // The window is not shown in this test, so isVisible() would be false for any widget.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(warning_of(window)->isHidden());
        // The expected folder is asked of Backups instead of being spelled out, so the page and
        // the code that writes the copies must agree on it.
        QCOMPARE(location_of(window),
                 QStringLiteral("Aktif yedek konumu:\n") + Backups(*data.service).folder());
        QVERIFY(button_named(window, "Yedek Konumu Seç"));

        data.service->save_settings({{"last_excel_backup", ""}});
        // The setting was saved behind the page's back; going to the page again is what makes it
        // read the new value.
        window.navigate(BACKUP);
        QVERIFY(status_text(window).contains("Son haftalık Excel yedeği: Henüz yedek yok"));
    }

    // Makes one copy more than is kept of each rotating kind, 31 automatic and 5 weekly, and one
    // manual copy. The counters must read 30 / 30 and 4 / 4, not 31 and 5.
    void counters_stop_at_what_rotation_keeps() {
        // Set up before the data, so that the service and its file start at this time too, and
        // taken down after them.
        clock::Fake time(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        SignedIn data;
        Backups backups(*data.service);
        for (int i = 0; i < 31; ++i) {
            // A minute between copies gives each its own time, which the newest-first order below
            // depends on.
            time.advance_seconds(60);
            backups.create(std::nullopt, AUTO_DB_PREFIX, true);
        }
        for (int i = 0; i < 5; ++i) {
            // Eight days is longer than a week, so a weekly workbook is due again in each round.
            // The five rounds move the clock 40 days on.
            time.advance_seconds(8 * 24 * 3600);
            QVERIFY(backups.weekly_excel());
        }
        backups.create();
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        const QString text = status_text(window);
        QVERIFY2(text.contains("Otomatik DB: 30 / 30"), qPrintable(text));
        QVERIFY(text.contains("Haftalık Excel: 4 / 4"));
        QVERIFY(text.contains("Son yedek dosyası: KORVA_CARI_2024-"));
        QTableWidget* files = files_of(window);
        // 30 automatic copies, 4 workbooks and 1 manual copy; the oldest automatic copy and the
        // oldest workbook are gone.
        QCOMPARE(files->rowCount(), 35);
        // Names in descending order: the automatic copies, newest first, then the manual one,
        // then the workbooks.
        QVERIFY(files->item(0, 0)->text().startsWith("KORVA_CARI_OTOMATIK_"));
        QVERIFY(files->item(0, 0)->text() > files->item(1, 0)->text());
        // The automatic copies fill rows 0 to 29. "O" sorts after "2", so in descending order the
        // manual copy follows at row 30 and the workbooks take 31 to 34.
        QVERIFY(files->item(30, 0)->text().startsWith("KORVA_CARI_2024-"));
        QVERIFY(files->item(31, 0)->text().endsWith(".xlsx"));
        QVERIFY(files->item(0, 2)->text().endsWith(" KB"));
        // The cell shows the bare file name, while the full path travels in its user data.
        QCOMPARE(files->item(0, 0)->data(Qt::UserRole).toString(),
                 QDir(backups.folder()).filePath(files->item(0, 0)->text()));
    }

    // Qt Test pairs this with the test by the _data suffix and runs that test once for each row.
    void removed_usb_folder_is_reported_data() {
        QTest::addColumn<QString>("stored_warning");
        QTest::newRow("no warning yet") << QString();
        QTest::newRow("warning of the last backup") << "Seçilen yedek konumuna yazılamadı: E:\\";
    }
    void removed_usb_folder_is_reported() {
        QFETCH(QString, stored_warning);
        SignedIn data;
        // Nothing creates this folder, so the setting points at a place that is missing, as it is
        // with a drive that was pulled out.
        const QString usb = data.file("usb/Yedekler");
        data.service->save_settings({{"backup_dir", usb}, {"backup_warning", stored_warning}});
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        QCOMPARE(location_of(window), QStringLiteral("Aktif yedek konumu:\n") + usb);
        QVERIFY(status_text(window).contains("Otomatik DB: 0 / 30"));
        QVERIFY(status_text(window).contains("Haftalık Excel: 0 / 4"));
        QCOMPARE(files_of(window)->rowCount(), 0);
        QVERIFY(!warning_of(window)->isHidden());
        // A warning kept in the settings is shown word for word. Without one the page words its
        // own sentence about the missing folder.
        QCOMPARE(warning_of(window)->text(),
                 stored_warning.isEmpty()
                     ? QStringLiteral("Seçilen disk / klasör bulunamadı. Yedek alırken yerel "
                                      "güvenlik konumu kullanılacak.")
                     : stored_warning);
        // The caption follows the setting, not the disk: a location has been chosen, so the button
        // offers to change it although the folder is missing.
        QVERIFY(button_named(window, "Konumu Değiştir"));

        // Opening it is refused with a sentence.
        QVERIFY(click(window, "Yedek Klasörünü Aç"));
        QCOMPARE(warnings(), QStringList{"Yedek klasörü bulunamadı. Disk bağlantısını kontrol "
                                         "edin veya yeni konum seçin."});
    }

    void location_button_chooses_the_folder() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        // The folder has to exist first, because canonicalFilePath() returns an empty string for a
        // path that does not.
        QVERIFY(QDir().mkpath(data.file("harici")));
        // The page is expected to store the canonical path, which differs from data.file()
        // wherever the temporary folder is reached through a symbolic link.
        const QString chosen = QFileInfo(data.file("harici")).canonicalFilePath();
        modal::set_next_file_name(data.file("harici"));
        QVERIFY(click(window, "Yedek Konumu Seç"));
        QVERIFY(warnings().isEmpty());
        QVERIFY(button_named(window, "Konumu Değiştir"));
        QCOMPARE(location_of(window), QStringLiteral("Aktif yedek konumu:\n") + chosen);
        QCOMPARE(named(window, "backup_dir")->text(), chosen);

        // A cancelled dialog changes nothing.
        modal::set_next_file_name(QString());
        QVERIFY(click(window, "Konumu Değiştir"));
        QCOMPARE(data.service->settings().value("backup_dir"), chosen);
    }

    void manual_backup_is_listed() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        QVERIFY(click(window, "Şimdi yedekle"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Bilgi"));
        QVERIFY(shown.first().text.startsWith("Yedek başarıyla oluşturuldu:\n"));
        // The message holds its sentence on the first line and the path after it; section() from 1
        // takes everything behind the first line break.
        const QString file = shown.first().text.section(u'\n', 1);
        QVERIFY(QFileInfo::exists(file));
        // There is no navigate() between the click and this check, so the page must refresh its
        // own table after a backup.
        QCOMPARE(files_of(window)->rowCount(), 1);
        QCOMPARE(files_of(window)->item(0, 0)->data(Qt::UserRole).toString(), file);
        QVERIFY(status_text(window).contains("Son yedek dosyası: " + QFileInfo(file).fileName()));

        QVERIFY(click(window, "Şimdi Excel Yedeği Al"));
        const auto excel = modal::take_shown();
        QVERIFY(excel.last().text.startsWith("Excel yedeği başarıyla oluşturuldu:\n"));
        QCOMPARE(files_of(window)->rowCount(), 2);
    }

    // A chosen folder that cannot be written sends the copy to the local fallback and says so;
    // it is no failure.
    void unwritable_folder_falls_back_with_a_warning() {
        SignedIn data;
        // A plain file stands where the folder should be. Nothing can be created beneath it on any
        // platform, even by an account that folder permissions do not hold back.
        write_file(data.file("salt-okunur"), "dosya");
        data.service->save_settings({{"backup_dir", data.file("salt-okunur")}});
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        QVERIFY(click(window, "Şimdi yedekle"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Yerel güvenlik yedeği alındı"));
        QVERIFY(shown.first().text.startsWith("Seçilen yedek konumuna yazılamadı: "));
        // The page repeats the text of the message box, so the warning is still there after the
        // box is closed.
        QCOMPARE(warning_of(window)->text(), shown.first().text);
        QCOMPARE(backups_in(data.file("fallback-backups"), "KORVA_CARI_YEREL").size(), 1);
    }

    void failed_excel_backup_changes_nothing() {
        SignedIn data;
        QVERIFY(QDir().mkpath(data.file("Yedekler")));
        // A file takes the name of the Excel subfolder, while Yedekler itself is an ordinary
        // folder. Only the way to the workbook is blocked.
        write_file(data.file("Yedekler/Excel"), "bir dosya, klasör değil");
        data.service->save_settings({{"backup_dir", data.file("Yedekler")}});
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        // Taken after the page was opened, so that only what the click writes can make a
        // difference.
        const QString before = whole_state(*data.db);
        QVERIFY(click(window, "Şimdi Excel Yedeği Al"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("İşlem tamamlanamadı"));
        QCOMPARE(whole_state(*data.db), before);
    }

    void safety_copies_are_listed_and_removed_after_a_question() {
        clock::Fake time(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        SignedIn data;
        customer_owing(*data.service, 100000);
        Backups backups(*data.service);
        const QString deletion = safety_backup(backups, PRE_DELETE_PREFIX);
        // An hour between the two safety copies settles their order: the import copy of 11:00 is
        // listed above the deletion copy of 10:00.
        time.advance_seconds(3600);
        const QString import = safety_backup(backups, PRE_IMPORT_PREFIX);
        backups.create();
        MainWindow window(*data.service);
        // Shown for real, because the check below uses isVisible(), which also depends on the
        // window and on the tab in front.
        window.show();
        window.navigate(BACKUP);

        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("backup_tabs"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Güvenlik yedekleri (2)"));
        tabs->setCurrentIndex(1);
        QTableWidget* safety = safety_of(window);
        QVERIFY(safety->isVisible());
        QCOMPARE(safety->rowCount(), 2);
        // The size is read from the file and rounded to the nearest kilobyte, as the table must
        // do: 1536 bytes are 1.5 and become "2 KB".
        const QString kilobytes =
            QString::number(std::llround(QFileInfo(import).size() / 1024.0)) + " KB";
        QCOMPARE(cells(safety, 0), (QStringList{"05.03.2024 11:00", "Veri içe aktarma öncesi",
                                                kilobytes, QFileInfo(import).fileName()}));
        QCOMPARE(cells(safety, 1)[1], QStringLiteral("Cari silme öncesi"));
        QCOMPARE(safety->item(1, 0)->data(Qt::UserRole).toString(), deletion);
        // The alignment is a set of flags that may hold a vertical part too, so one bit is tested
        // instead of the whole value.
        QVERIFY(safety->item(0, 2)->textAlignment() & Qt::AlignRight);
        // The file table lists them beside the manual copy, as files of the backup folder.
        QCOMPARE(files_of(window)->rowCount(), 3);

        // Nothing chosen: the page says so.
        safety->setCurrentCell(-1, -1);
        QVERIFY(click(window, "Güvenlik Yedeğini Sil"));
        QCOMPARE(warnings(), QStringList{"Önce listeden bir kayıt seçin."});

        // The owner is asked, and a no keeps the copy.
        safety->setCurrentCell(1, 0);
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(window, "Güvenlik Yedeğini Sil"));
        const auto asked = modal::take_shown();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, modal::Kind::Question);
        QCOMPARE(asked[0].text,
                 "Seçilen güvenlik yedeği kalıcı olarak silinecek:\nCari silme "
                 "öncesi\n05.03.2024 10:00\n" +
                     QFileInfo(deletion).fileName() +
                     "\nBu işlem geri alınamaz. Devam edilsin mi?");
        QVERIFY(QFile::exists(deletion));
        QCOMPARE(safety->rowCount(), 2);

        // The row is still the current one after the no, so this click acts on the same copy
        // without choosing it again.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(window, "Güvenlik Yedeğini Sil"));
        QVERIFY(warnings().isEmpty());
        QVERIFY(!QFile::exists(deletion));
        QVERIFY(QFile::exists(import));
        QCOMPARE(safety->rowCount(), 1);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Güvenlik yedekleri (1)"));
        QCOMPARE(files_of(window)->rowCount(), 2);
        // Three clicks leave one audit row: neither the click without a choice nor the declined
        // question may write one.
        QCOMPARE(
            count(*data.db, "SELECT COUNT(*) FROM audit WHERE action='Güvenlik yedeği silindi'"),
            1);
    }

    // For this role the button stays on the page but is disabled.
    void safety_copies_stay_for_a_user() {
        SignedIn data(QStringLiteral("user"));
        MainWindow window(*data.service);
        window.navigate(BACKUP);
        QVERIFY(!button_named(window, "Güvenlik Yedeğini Sil")->isEnabled());
    }

    // The asked column tells whether the confirmation comes before the refusal. The two unusable
    // files are turned down at once; the live data file is a real database and is refused only
    // after the owner has said yes.
    void rejected_restore_changes_nothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("message");
        QTest::newRow("99 bytes") << "kucuk.backup" << false
                                  << "Yedek dosyası bulunamadı veya geçersiz.";
        QTest::newRow("text") << "metin.backup" << false << "Bozuk veya okunamayan SQLite yedeği.";
        QTest::newRow("live data file")
            << "cari.sqlite3" << true << "Canlı veritabanı yedek olarak seçilemez.";
    }
    void rejected_restore_changes_nothing() {
        QFETCH(QString, file);
        QFETCH(bool, asked);
        QFETCH(QString, message);
        SignedIn data;
        customer_owing(*data.service, 100000);
        write_file(data.file("kucuk.backup"), QByteArray(99, 'x'));
        write_file(data.file("metin.backup"), QByteArray(4096, 'a'));
        MainWindow window(*data.service);
        // Set up before the click, since a spy records only the signals sent after it was made.
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        window.navigate(BACKUP);
        const QString before = whole_state(*data.db);
        modal::set_next_file_name(data.file(file));
        // Set for every row; where the file is refused before the question, the yes goes unused.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(window, "Yedeği geri yükle"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.first().kind, modal::Kind::File);
        QCOMPARE(shown.first().title, QStringLiteral("Yedek seç"));
        QCOMPARE(shown.first().filter,
                 QStringLiteral("ZEMBRA yedeği (*.backup);;SQLite (*.sqlite3)"));
        // File dialog, question and refusal make three; without the question there are two.
        QCOMPARE(shown.size(), asked ? 3 : 2);
        if (asked) QCOMPARE(shown[1].title, QStringLiteral("Onay gerekiyor"));
        QCOMPARE(shown.last().text, message);
        // A refused restore must leave the data, the session and the window as they were, and must
        // not announce the end of the window.
        QCOMPARE(whole_state(*data.db), before);
        QVERIFY(!window.restored);
        QVERIFY(data.service->user());
        QVERIFY(window.isVisible());
        QCOMPARE(ended.size(), 0);
    }

    void restore_brings_an_earlier_backup_back() {
        SignedIn data;
        // In this mode closing takes an automatic backup, as the sign-out test shows. Without it,
        // the check for a missing closing backup below would prove nothing.
        data.service->save_settings({{"backup_mode", "Her ikisi"}});
        const qint64 customer = customer_owing(*data.service, 100000);
        const QString earlier = Backups(*data.service).create();
        // Entered after the backup, so the two states can be told apart: 150000 now, 100000 in the
        // earlier copy.
        data.service->save_movement(customer, "Borçlandır", 50000, now());
        QCOMPARE(data.service->balance(customer), 150000);

        MainWindow window(*data.service);
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        window.navigate(BACKUP);
        modal::set_next_file_name(earlier);
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(window, "Yedeği geri yükle"));
        QCOMPARE(data.service->balance(customer), 150000);
        QVERIFY(window.isVisible());
        // Drops the dialogs of the declined attempt, so that the indexes below count from the
        // second one: file dialog at 0, question at 1, result last.
        modal::take_shown();

        modal::set_next_file_name(earlier);
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(window, "Yedeği geri yükle"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown[1].text,
                 QStringLiteral("Seçilen yedek mevcut verilerin yerini alacak. Önce mevcut "
                                "veriler için güvenlik yedeği oluşturulacak. Devam edilsin mi?"));
        QCOMPARE(shown.last().title, QStringLiteral("Bilgi"));
        QVERIFY(
            shown.last().text.startsWith("Geri yükleme tamamlandı. Yedekteki kullanıcı "
                                         "hesabınızla yeniden giriş yapın.\nGüvenlik yedeği: "));
        const QString safety = shown.last().text.section(QStringLiteral("Güvenlik yedeği: "), 1);
        QVERIFY(QFileInfo::exists(safety));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), RESTART_CODE);
        QVERIFY(window.restored);
        // The accounts come from the restored file as well, so the old session must not live on.
        QVERIFY(!data.service->user());
        // No closing backup from the replaced file.
        QVERIFY(backups_in(Backups(*data.service).folder(), AUTO_DB_PREFIX).isEmpty());

        // The service is let go before the database it was built on. Opening the path anew makes
        // the balance come from the file on disk and not from anything still held in memory.
        data.service.reset();
        data.db = std::make_unique<Database>(data.path());
        Service fresh(*data.db);
        // A new service has nobody signed in. The administrator's id still fits, because the
        // backup was taken from the same data.
        fresh._sign_in(data.admin_id);
        QCOMPARE(fresh.balance(customer), 100000);
    }

    // The window paints and its timers run while the work goes on; the tick keeps away from
    // the database meanwhile.
    void long_work_keeps_the_window_alive() {
        SignedIn data;
        // The day's backup is due from the start in this mode, so a tick that failed to hold back
        // would leave a file to be found.
        data.service->save_settings({{"backup_mode", "Her gün"}});
        MainWindow window(*data.service);
        window.show();
        int beats = 0;
        bool progress_shown = false;
        QTimer beat;
        beat.setInterval(10);
        connect(&beat, &QTimer::timeout, [&] {
            ++beats;
            // Looked up on each beat, since the dialog is there only while the work runs. The cast
            // gives null for no modal widget or one of another class.
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress && progress->isVisible() && progress->labelText() == u"Uzun iş sürüyor…")
                progress_shown = true;
            window.tick();
        });
        beat.start();
        // The call returns when the work is done, yet the timer has to fire meanwhile. If the work
        // slept on the window's own thread, no beat would come through.
        with_progress(&window, QStringLiteral("Uzun iş sürüyor…"), [] { QThread::msleep(400); });
        beat.stop();
        // 400 ms at one beat per 10 ms allow about 40; asking for 10 leaves room for a slow
        // machine.
        QVERIFY2(beats >= 10, qPrintable(QString::number(beats)));
        QVERIFY(progress_shown);
        QVERIFY(!window.automatic_backups_running());
        QVERIFY(backups_in(Backups(*data.service).folder(), AUTO_DB_PREFIX).isEmpty());
        QVERIFY(!long_work_running(&window));

        // Its failure reaches the caller.
        QString message;
        // The exception has to arrive with its own type: anything but a UserError would pass this
        // catch by and fail the test.
        try {
            with_progress(&window, QStringLiteral("Uzun iş sürüyor…"),
                          [] { throw UserError(QStringLiteral("Olmadı.")); });
        } catch (const UserError& failure) {
            message = failure.message();
        }
        QCOMPARE(message, QStringLiteral("Olmadı."));

        // Once it is over, the tick takes the day's backup again.
        window.tick();
        // tick() only starts the backup. Waiting for it here makes sure the file is complete
        // before it is counted.
        window.finish_automatic_backups();
        QCOMPARE(backups_in(Backups(*data.service).folder(), AUTO_DB_PREFIX).size(), 1);
    }

    // The automatic backup runs beside the window; signing out waits for it, then takes the
    // closing backup of the data as it is at the end.
    void sign_out_waits_for_the_automatic_backup() {
        SignedIn data;
        data.service->save_settings({{"backup_mode", "Her ikisi"}});
        MainWindow window(*data.service);
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        window.tick();
        // The backup may be over before this line is reached, so either the bar shows or nothing
        // is running any more.
        QVERIFY(
            window.findChild<QProgressBar*>("automatic_backup_progress")->isVisibleTo(&window) ||
            !window.automatic_backups_running());
        QVERIFY(click(window, "Oturumu kapat"));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), RESTART_CODE);
        // One copy from the tick and one from the closing. A single copy would mean that signing
        // out had skipped its own or cut the running one short.
        QCOMPARE(backups_in(Backups(*data.service).folder(), AUTO_DB_PREFIX).size(), 2);
        QVERIFY(!window.automatic_backups_running());
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM audit WHERE action='Otomatik yedek'"), 2);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(BackupPageTest)
#include "test_backup_page.moc"
