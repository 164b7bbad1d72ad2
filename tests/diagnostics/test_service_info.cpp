/*
 * Opens the service information tab in a real main window and compares its text, buttons and
 * effects with a machine laid out by the test. Places comes first, so that the scan behind the tab
 * sees the temporary folders, then the signed-in data and then the window. Most checks read the
 * report by line position and so depend on the order of lines that service_lines gives. The locals
 * are destroyed in reverse order: the window goes before the service it refers to, and the
 * environment is restored last.
 */
#include "core/service.h"
#include "tests/diagnostics/places.h"
#include "tests/gui/page_fixture.h"
#include "ui/main_window/main_window.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>

using namespace gui_test;
using namespace page_test;
using diagnostics_test::Places;

namespace {

// The index has to lead to the page that holds settings_tabs. If pages are added or moved in the
// main window, it must follow.
constexpr int SETTINGS = 6;

// Found by object name at any depth. Renaming the widget in the window makes this return null,
// which the callers do not expect.
QPlainTextEdit* view_of(const MainWindow& window) {
    return window.findChild<QPlainTextEdit*>(QStringLiteral("diagnostics"));
}

QWidget* service_tab(const MainWindow& window) {
    return window.findChild<QWidget*>(QStringLiteral("service_tab"));
}

// The window is shown and the tab made current because Qt calls a button visible only when all its
// parents are shown too; the button check below relies on that.
void show_service_tab(MainWindow& window) {
    window.show();
    window.navigate(SETTINGS);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
    tabs->setCurrentWidget(service_tab(window));
}

// Empty lines are kept by the split, so they count in the positions used below: 4 is the data
// file, 5 its size, 6 its last change, 7 the backup folder, 9 and 10 the write tests.
QStringList lines_of(const MainWindow& window) {
    return view_of(window)->toPlainText().split(u'\n');
}

// Records the folders handed to the file manager instead of opening them.
class FileManager : public QObject {
    Q_OBJECT
  public:
    // Qt looks the slot up by its name, so "open" must stay a slot that takes a QUrl. The handler
    // holds for file addresses in the whole process.
    FileManager() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Without this, Qt would keep calling an object that is gone.
    ~FileManager() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// Qt Test calls initTestCase once before the first test and init before each one, so message boxes
// left by one test are not counted in the next.
class ServiceInfoTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

    void tab_shows_the_report_to_every_user() {
        Places places;
        SignedIn data(QStringLiteral("user"));
        MainWindow window(*data.service);
        show_service_tab(window);
        QWidget* tab = service_tab(window);
        QVERIFY(tab->isEnabled());
        QVERIFY(has_label(*tab, "Teknik Servis Bilgileri"));
        QVERIFY(has_label(*tab,
                          "Bu bilgiler yalnızca teşhis amaçlıdır: PIN, kurtarma kodu, teknik "
                          "servis anahtarı, cari isimleri veya finansal hareket içermez. "
                          "Sorun yaşarsanız bu ekranı teknik servise iletin."));
        QPlainTextEdit* view = view_of(window);
        QVERIFY(view->isReadOnly());
        QVERIFY(view->height() >= 300);
        // The button is looked for before its visibility is asked, so a missing caption fails with
        // its name and not with a crash.
        for (const char* caption :
             {"Yeniden Tara", "Bilgileri Kopyala", "Veri Dosyası Konumunu Aç"})
            QVERIFY2(button_named(*tab, caption) && button_named(*tab, caption)->isVisible(),
                     caption);
        QCOMPARE(lines_of(window).value(4), "Aktif Veri Dosyası: " + data.file("cari.sqlite3"));
    }

    // Paths, sizes, dates and answers only; no business data.
    void an_ordinary_machine_answers_no_everywhere() {
        Places places;
        SignedIn data;
        // A customer and a movement are stored so that there is business data the report could
        // give away; the list of words further down looks for it.
        const qint64 customer = data.service->save_customer(
            {{QStringLiteral("title"), QStringLiteral("Yıldız Yapı Market")}});
        data.service->save_movement(customer, QStringLiteral("Borçlandır"), 1250050,
                                    QStringLiteral("2024-03-01T10:00:00"));
        MainWindow window(*data.service);
        show_service_tab(window);
        const QString text = view_of(window)->toPlainText();
        const QStringList lines = lines_of(window);
        QCOMPARE(lines.value(0), QStringLiteral("ZEMBRA sürümü: 2.1.0"));
        QVERIFY(lines.value(1).startsWith(QStringLiteral("Linux sürümü: ")));
        // The running program is the test itself, so its own path is expected here.
        QCOMPARE(lines.value(2), "Uygulama dosyası: " + QCoreApplication::applicationFilePath());
        QVERIFY(lines.value(5).endsWith(QStringLiteral(" MB")));
        QCOMPARE(lines.value(7), "Aktif Yedek Klasörü: " + data.file("Yedekler"));
        // Compares everything from the first write test to the end, so an additional line after
        // the report would fail as well.
        QCOMPARE(lines.mid(9),
                 (QStringList{
                     "Veri klasörü yazma testi: Başarılı", "Yedek klasörü yazma testi: Başarılı",
                     "", "Sandbox/Containment şüphesi: Yok", "C:\\VTRoot tespit edildi mi: Hayır",
                     "VirtualStore tespit edildi mi: Hayır",
                     "Birden fazla ZEMBRA veri dosyası tespit edildi mi: Hayır", "",
                     "Birden fazla ZEMBRA kurulum klasörü tespit edildi mi: Hayır"}));
        // Holds the customer's name and the amount both as stored, 1250050, and as grouped for
        // reading, 12.500.
        for (const char* secret : {"Yıldız", "12.500", "1250050", "pbkdf2", "admin"})
            QVERIFY2(!text.contains(QString::fromUtf8(secret)), secret);
        // Hidden files have to be asked for, because names with a leading dot are otherwise left
        // out and the check would pass whatever the probe left.
        QVERIFY(QDir(data.folder())
                    .entryList({".korva_health_*"}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // Customers whose open amounts do not account for their balance are listed for
    // administrators by id only, after the storage lines; other users see the report as ever.
    void balance_check_mismatches_are_shown_to_administrators_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        QTest::newRow("administrator") << "admin" << true;
        QTest::newRow("user") << "user" << false;
    }
    void balance_check_mismatches_are_shown_to_administrators() {
        QFETCH(QString, role);
        QFETCH(bool, shown);
        Places places;
        SignedIn data(role);
        ledger::AgingResult found;
        // The first number of an entry is the customer's id, the one value that may be shown. The
        // others are amounts, and the figures checked at the end are taken from them.
        found.mismatches = {{42, 150000, 0, 120000}, {57, 0, 2500, 0}};
        data.service->record_aging(found);
        MainWindow window(*data.service);
        show_service_tab(window);
        const QStringList lines = lines_of(window);
        const QStringList expected = {"", "Bakiye öz denetimi uyuşmazlığı: 2 cari",
                                      "  - Cari no: 42", "  - Cari no: 57"};
        // The four lines have to be the very last, with an empty one in front. For the user role
        // the same comparison must turn out false.
        QCOMPARE(lines.mid(lines.size() - 4) == expected, shown);
        QCOMPARE(lines.contains("Bakiye öz denetimi uyuşmazlığı: 2 cari"), shown);
        // Covers raw and formatted spellings: "1500" is contained in 150000 too, and 2500 could
        // appear as "25,00".
        for (const char* figure : {"1500", "1.500", "2500", "25,00"})
            QVERIFY2(!view_of(window)->toPlainText().contains(QString::fromUtf8(figure)), figure);
    }

    void rescan_shows_what_changed() {
        Places places;
        SignedIn data;
        MainWindow window(*data.service);
        show_service_tab(window);
        QDir().mkpath(places.path("local/VirtualStore/Program Files/ZEMBRA"));
        diagnostics_test::write_file(
            places.path("local/VirtualStore/Program Files/ZEMBRA/cari.sqlite3"));
        diagnostics_test::write_file(places.path("home/KORVA-Cari/cari.sqlite3"), "abc");
        // The files were laid down after the tab was opened, so the old text shows that the view
        // changes when asked and not by itself.
        QVERIFY(!lines_of(window).contains("Sandbox/Containment şüphesi: Var"));
        QVERIFY(click(window, "Yeniden Tara"));
        const QStringList lines = lines_of(window);
        QVERIFY(lines.contains("Sandbox/Containment şüphesi: Var"));
        // The two entries are the ZEMBRA folder and the data file in it; Program Files does not
        // count.
        QVERIFY(lines.contains(
            "VirtualStore tespit edildi mi: Evet (KORVA/Cari ile ilişkili 2 kayıt)"));
        QVERIFY(lines.contains("Birden fazla ZEMBRA veri dosyası tespit edildi mi: Evet"));
        QVERIFY(lines.contains("Diğer bulunan veri dosyaları:"));
        // The three bytes are those of "abc". The line is compared up to the date, which depends
        // on when the test runs.
        QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith("  - " + places.path("home/KORVA-Cari/cari.sqlite3") +
                                   "  (3 bayt, ");
        }));
        // Nothing found was touched.
        QFile found(places.path("home/KORVA-Cari/cari.sqlite3"));
        QVERIFY(found.open(QIODevice::ReadOnly));
        QCOMPARE(found.readAll(), QByteArray("abc"));
    }

    void copy_puts_a_fresh_report_on_the_clipboard() {
        Places places;
        SignedIn data;
        MainWindow window(*data.service);
        show_service_tab(window);
        const QString before = view_of(window)->toPlainText();
        // Laid down after the first scan, so the text can differ below only if copying scans
        // again. View and clipboard must then agree.
        diagnostics_test::write_file(places.path("home/KORVA-Cari/cari.sqlite3"));
        QVERIFY(click(window, "Bilgileri Kopyala"));
        const QString shown = view_of(window)->toPlainText();
        QVERIFY(shown != before);
        QCOMPARE(QApplication::clipboard()->text(), shown);
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Teknik servis bilgileri panoya kopyalandı."));
    }

    // A removed backup drive: the folder is named, its probe fails, and it is not made again.
    void a_missing_backup_folder_is_reported_failed_and_not_created() {
        Places places;
        SignedIn data;
        const QString usb = data.file("usb/Yedek");
        QDir().mkpath(usb);
        data.service->save_settings({{QStringLiteral("backup_dir"), usb}});
        // Removes the parent too, so the check at the end can tell whether any part of the path
        // was made again.
        QDir(data.file("usb")).removeRecursively();
        MainWindow window(*data.service);
        show_service_tab(window);
        const QStringList lines = lines_of(window);
        QCOMPARE(lines.value(7), "Aktif Yedek Klasörü: " + usb);
        QCOMPARE(lines.value(10), QStringLiteral("Yedek klasörü yazma testi: Başarısız"));
        QCOMPARE(lines.value(9), QStringLiteral("Veri klasörü yazma testi: Başarılı"));
        QVERIFY(!QFileInfo::exists(data.file("usb")));
    }

    void a_vanished_data_file_shows_dashes() {
        Places places;
        SignedIn data;
        MainWindow window(*data.service);
        show_service_tab(window);
        // On Linux a file can be renamed while the database has it open, so the service goes on
        // working while the path leads nowhere. The name is given back at the end, before window
        // and data are torn down.
        QVERIFY(QFile::rename(data.file("cari.sqlite3"), data.file("baska.sqlite3")));
        QVERIFY(click(window, "Yeniden Tara"));
        QCOMPARE(lines_of(window).value(5), QStringLiteral("Veritabanı Boyutu: —"));
        QCOMPARE(lines_of(window).value(6), QStringLiteral("Son Değişiklik: —"));
        QVERIFY(QFile::rename(data.file("baska.sqlite3"), data.file("cari.sqlite3")));
    }

    void open_data_folder_hands_the_folder_to_the_file_manager() {
        Places places;
        SignedIn data;
        // Has to be in place before the click, otherwise the real file manager would be asked to
        // open the folder.
        FileManager manager;
        MainWindow window(*data.service);
        show_service_tab(window);
        QVERIFY(click(window, "Veri Dosyası Konumunu Aç"));
        // Exactly one request is expected, for the folder and not for the data file in it.
        QCOMPARE(manager.opened, QList<QUrl>{QUrl::fromLocalFile(data.folder())});
        QVERIFY(boxes_of(modal::take_shown(), modal::Kind::Warning).isEmpty());
    }
};

// Widgets and the clipboard need a full QApplication, unlike the diagnostics tests without a
// window.
QTEST_MAIN(ServiceInfoTest)
#include "test_service_info.moc"
