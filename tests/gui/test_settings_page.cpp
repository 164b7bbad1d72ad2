/*
 * Drives the settings page of a real main window over temporary data and checks what it shows,
 * what a save writes and what it refuses. Each test has its own signed-in data and window, and
 * queues the dialog responder, file name or answer before the click that needs it, because that
 * click returns only after the dialog has closed. Many refusals are checked from two sides: the
 * exact warning, and a snapshot of the database that must be the same before and after. Reading
 * the recorded warnings or dialogs empties the record, so a test with several steps reads it
 * between them.
 */
#include "backup/backup.h"
#include "core/money.h"
#include "tests/gui/page_fixture.h"
#include "ui/banner.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gui_test;
using namespace page_test;

namespace {

// Position of the settings page as MainWindow::navigate counts it, with 0 as the first page. It
// has to follow when pages are added or moved.
constexpr int SETTINGS = 6;

QTabWidget* tabs_of(const MainWindow& window) {
    return window.findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
}

QTableWidget* list(const MainWindow& window, const QString& name) {
    return window.findChild<QTableWidget*>(name);
}

// The "Seç" or "Temizle" button beside a path field.
QPushButton* beside(const MainWindow& window, const QString& field, const QString& caption) {
    // The search starts at the field's own parent, so a button with the same caption beside
    // another field is not hit. This relies on the field and its buttons sharing that parent.
    return button_named(*named(window, field)->parentWidget(), caption);
}

// Hands `bytes` to the first reader that opens the named pipe `path`, and only then: a window
// that opened the pipe gets a picture instead of waiting for ever.
class PipeFeeder {
  public:
    // Path and bytes are copied into the thread, which outlives the constructor's arguments. It
    // tries again every 5 ms until a reader turns up or the jthread's destructor asks it to stop
    // and joins it.
    PipeFeeder(const QString& path, const QByteArray& bytes)
        : thread_([this, name = QFile::encodeName(path), bytes](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads
                  // it. A blocking open would hang there, and the thread could not notice the stop
                  // request.
                  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd < 0) {  // nobody reads yet
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      continue;
                  }
                  ::fcntl(fd, F_SETFL, 0);
                  // The call above cleared O_NONBLOCK again, so a picture larger than the pipe's
                  // buffer makes the write wait instead of being cut short. The flag is raised
                  // before the write: it reports that a reader came, not that the bytes arrived.
                  opened_ = true;
                  [[maybe_unused]] const auto written = ::write(fd, bytes.data(), bytes.size());
                  ::close(fd);
                  return;
              }
          }) {}
    bool opened() const { return opened_; }

  private:
    // Declared before the thread because members are built in this order and destroyed in reverse:
    // the flag exists before the thread starts and until it has been joined.
    std::atomic<bool> opened_ = false;
    std::jthread thread_;
};

void select_row(QTableWidget* table, int row) {
    table->setCurrentCell(row, 0);
}

// A failing QVERIFY leaves only this helper. The test is marked as failed, but its function goes
// on with the next line.
void save(MainWindow& window) {
    QVERIFY(click(window, QStringLiteral("Ayarları kaydet")));
}

// Records the addresses handed to the default browser instead of opening them.
class Browser : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by its slot name, so `open` must stay a slot taking a QUrl. The
    // registration holds for the whole process and for https only.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Taken back here, or a link opened later would be sent to a destroyed object.
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QStringList opened;
  public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

    void page_layout_for_an_administrator() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        QTabWidget* tabs = tabs_of(window);
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i) captions.append(tabs->tabText(i));
        // The order matters as well as the captions, because the test for the ordinary user
        // addresses the tabs by index.
        QCOMPARE(captions,
                 (QStringList{"Firma", "Yedekleme", "Kullanıcılar", "Firma / Defter Yönetimi",
                              "Bakım / Audit", "Teknik Servis Bilgileri", "Hakkında"}));
        QVERIFY(button_named(window, "Ayarları kaydet")->isEnabled());
        QVERIFY(button_named(window, "Veri İçe Aktarma")->isEnabled());
        QCOMPARE(named(window, "app_name")->text(), QStringLiteral("ZEMBRA"));
        QCOMPARE(window.findChild<QComboBox*>("backup_mode")->currentText(),
                 QStringLiteral("Kapalı"));
        QCOMPARE(window.findChild<QComboBox*>("printer")->itemText(0), QString());
        // The folder is asked from a second Backups object over the same service, so the expected
        // text follows the rule in force instead of a fixed path.
        const QString in_force = Backups(*data.service).folder();
        QCOMPARE(named(window, "backup_dir")->placeholderText(), in_force);
        QCOMPARE(named(window, "backup_dir")->toolTip(),
                 QStringLiteral("Aktif varsayılan yedek konumu: ") + in_force);
        // The about tab holds nothing to edit.
        QWidget* about = window.findChild<QWidget*>("about_tab");
        QVERIFY(about->findChildren<QLineEdit*>().isEmpty());
        QVERIFY(has_label(*about, "Ücretsiz Cari Hesap ve Veresiye Takip Yazılımı"));
        Browser browser;
        // Clicks each link in the order of the table, so the recorded addresses can be matched by
        // index.
        for (const CorporateLink& link : CORPORATE_LINKS) QVERIFY(click(*about, link.caption));
        QCOMPARE(browser.opened.size(), 2);
        // Compared as QUrl values, so a mere difference in how an address is written out does not
        // count.
        QCOMPARE(QUrl(browser.opened[0]), QUrl(CORPORATE_LINKS[0].address));
        QCOMPARE(QUrl(browser.opened[1]), QUrl(CORPORATE_LINKS[1].address));
    }

    // Without a player on the search path nothing can ring: the sound test says why instead of
    // staying silent.
    void the_sound_test_says_why_it_is_silent() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        window.navigate(SETTINGS);
        QTemporaryDir empty;
        // PATH belongs to the whole process. It is kept here and put back after the click, so that
        // tests running later find their programs again.
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", empty.path().toLocal8Bit());
        QVERIFY(click(window, "Sesi Test Et"));
        qputenv("PATH", saved);
        const QStringList shown = warnings();
        QCOMPARE(shown.size(), 1);
        // The text must be longer than its fixed opening, which means that a reason follows it.
        QVERIFY2(shown.first().startsWith("Ses çalınamadı. ") &&
                     shown.first().size() > QStringLiteral("Ses çalınamadı. ").size(),
                 qPrintable(shown.first()));
    }

    void non_administrator_sees_the_page_read_only() {
        SignedIn data(QStringLiteral("user"));
        MainWindow window(*data.service);
        window.show();
        window.navigate(SETTINGS);
        QTabWidget* tabs = tabs_of(window);
        for (const char* field : {"app_name", "company", "currency", "backup_dir"})
            QVERIFY2(!named(window, field)->isEnabled(), field);
        QVERIFY(!window.findChild<QComboBox*>("backup_mode")->isEnabled());
        // Tabs 2 to 4 are users, companies and maintenance, which are disabled as a whole. Tabs 5
        // and 6, technical details and about, hold nothing reserved for the administrator and stay
        // open.
        for (int tab = 2; tab <= 4; ++tab) QVERIFY(!tabs->widget(tab)->isEnabled());
        QVERIFY(tabs->widget(5)->isEnabled());
        QVERIFY(tabs->widget(6)->isEnabled());
        QVERIFY(!button_named(window, "Veri İçe Aktarma")->isEnabled());
        QVERIFY(!button_named(window, "Ayarları kaydet")->isEnabled());
        QVERIFY(button_named(window, "PIN değiştir")->isEnabled());
        // The list is left empty for him, not just greyed out, so he does not learn the other user
        // names.
        QCOMPARE(list(window, "users")->rowCount(), 0);
        for (const char* caption : {"Şimdi yedekle", "Şimdi Excel Yedeği Al", "Yedeği geri yükle",
                                    "Yedek Klasörünü Aç", "Yedek Konumu Seç"})
            QVERIFY2(!button_named(window, caption)->isEnabled(), caption);

        // Even when reached another way, a save is refused and changes nothing.
        const QString before = whole_state(*data.db);
        // setText works on a disabled field too, so the save below would have a real change to
        // write if it were let through.
        named(window, "company")->setText("Başka Firma");
        // The button is disabled, so the method is called directly. The refusal leaves
        // save_settings as a failure, and guarded turns it into the warning compared below.
        guarded(&window, [&] { window.save_settings(); });
        QCOMPARE(warnings(), QStringList{"Bu işlem için yönetici yetkisi gerekiyor."});
        QCOMPARE(whole_state(*data.db), before);

        // His own PIN change stays open to him.
        QVERIFY(click(window, "PIN değiştir"));
        // No responder was queued, so the PIN dialog closes by itself; that it opened at all is
        // what counts here.
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, modal::Kind::Dialog);
    }

    void unusable_logo_is_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 12 * 1024 * 1024 is 12,582,912 bytes, above the limit of 10 MB. The bytes are no picture
        // either, so getting the size message shows that the size is checked before any decoding.
        QTest::newRow("12 MB") << QByteArray(12 * 1024 * 1024, 'x')
                               << "Görsel en fazla 10 MB olabilir.";
        // The file is still called resim.png, so it is the content that decides and not the
        // extension.
        QTest::newRow("not a picture") << QByteArray("bu bir resim değil") << "Görsel okunamadı.";
    }
    void unusable_logo_is_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        write_file(data.file("resim.png"), bytes);
        const QString before = whole_state(*data.db);
        modal::set_next_file_name(data.file("resim.png"));
        QTest::mouseClick(beside(window, "logo", "Seç"), Qt::LeftButton);
        QCOMPARE(warnings(), QStringList{message});
        QCOMPARE(named(window, "logo")->text(), QString());
        QCOMPARE(whole_state(*data.db), before);
        // A save after the refusal must not pick up the rejected file: no logo data is stored and
        // no copy lies in the assets folder.
        save(window);
        QCOMPARE(data.service->settings().value("logo_data"), QString());
        QVERIFY(!QDir(data.file("assets")).exists() ||
                QDir(data.file("assets")).entryList({"logo_*"}).isEmpty());
    }

    void logo_from_a_named_pipe_is_refused_without_reading_it() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        const QString pipe = data.file("resim.png");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // The pipe is offered a valid picture, so a page that did read it would accept the logo
        // and fail the checks below.
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // If a reader went away before the feeder writes, SIGPIPE would end the whole test
        // program. Ignored, it becomes a failed write. This has to come before the feeder's thread
        // starts.
        std::signal(SIGPIPE, SIG_IGN);
        const PipeFeeder feeder(pipe, png);

        modal::set_next_file_name(pipe);
        QTest::mouseClick(beside(window, "logo", "Seç"), Qt::LeftButton);
        QCOMPARE(warnings(), QStringList{"Görsel okunamadı."});
        // Bytes that are no picture bring the same warning, so the text alone would not show that
        // the pipe was left unopened.
        QVERIFY(!feeder.opened());
        QCOMPARE(named(window, "logo")->text(), QString());
    }

    void small_logo_is_stored_enlarged_and_can_be_cleared() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(data.file("logo.png")));
        modal::set_next_file_name(data.file("logo.png"));
        QTest::mouseClick(beside(window, "logo", "Seç"), Qt::LeftButton);
        QVERIFY(warnings().isEmpty());
        // The field holds the path of the page's own copy in the assets folder, not of the file
        // that was chosen.
        const QString stored = named(window, "logo")->text();
        QCOMPARE(QFileInfo(stored).absolutePath(), QDir(data.file("assets")).absolutePath());
        QVERIFY(QRegularExpression("^logo_[0-9]{20}\\.png$")
                    .match(QFileInfo(stored).fileName())
                    .hasMatch());
        // 200 x 100 is enlarged eight times to 1600 x 800, so the proportion of 2 to 1 is kept.
        QCOMPARE(QImage(stored).size(), QSize(1600, 800));

        save(window);
        QCOMPARE(modal::take_shown().last().text, QStringLiteral("Ayarlar kaydedildi."));
        QFile file(stored);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The settings hold the stored file byte for byte as Base64. With this option a stray
        // character makes decoding fail instead of being skipped, so a damaged value cannot match
        // by luck.
        QCOMPARE(QByteArray::fromBase64(data.service->settings().value("logo_data").toLatin1(),
                                        QByteArray::AbortOnBase64DecodingErrors),
                 file.readAll());

        QTest::mouseClick(beside(window, "logo", "Temizle"), Qt::LeftButton);
        QCOMPARE(named(window, "logo")->text(), QString());
        // "Temizle" empties only the field; it takes this save to remove both the path and the
        // picture data from the settings.
        save(window);
        QCOMPARE(data.service->settings().value("logo_data"), QString());
        QCOMPARE(data.service->settings().value("logo"), QString());
    }

    void currency_and_required_fields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("seven characters") << "currency"
                                          << "ABCDEFG"
                                          << "Para birimi en fazla 6 karakter olmalı.";
        // Three blanks count as empty, so the value is trimmed before it is checked. The single
        // blank for the company below takes the same way.
        QTest::newRow("no currency") << "currency"
                                     << "   "
                                     << "İşletme görünen adı, firma adı ve para birimi boş olamaz.";
        QTest::newRow("no display name")
            << "app_name"
            << ""
            << "İşletme görünen adı, firma adı ve para birimi boş olamaz.";
        QTest::newRow("no company") << "company"
                                    << " "
                                    << "İşletme görünen adı, firma adı ve para birimi boş olamaz.";
    }
    void currency_and_required_fields() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        const QString before = whole_state(*data.db);
        retype(named(window, field), value);
        save(window);
        QCOMPARE(warnings(), QStringList{message});
        QCOMPARE(whole_state(*data.db), before);
        // What was typed stays in the field after a refusal, blanks included, so the user can
        // correct it.
        QCOMPARE(named(window, field)->text(), value);
    }

    void three_letter_currency_is_shown_at_once() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        retype(named(window, "currency"), "EUR");
        retype(named(window, "app_name"), "Yılmaz Ticaret");
        save(window);
        QCOMPARE(modal::take_shown().last().text, QStringLiteral("Ayarlar kaydedildi."));
        // Amounts are whole hundredths: 1250050 stands for 12.500,50. The window must use the new
        // currency without being opened again.
        QCOMPARE(window.fmt(1250050), money(1250050, "EUR"));
        // The line above compares with money() itself; this one makes sure that the currency
        // really appears in the text.
        QVERIFY(window.fmt(1250050).endsWith("EUR"));
        QCOMPARE(data.service->settings().value("app_name"), QStringLiteral("Yılmaz Ticaret"));
        // The display name has just been changed, yet the window title keeps the program's own
        // name.
        QCOMPARE(window.windowTitle(), QStringLiteral("ZEMBRA"));
    }

    void owner_adds_a_user() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        window.navigate(SETTINGS);
        QTableWidget* users = list(window, "users");
        QCOMPARE(users->rowCount(), 1);

        // The dialog opens with the lesser role chosen and the active box ticked, so an
        // administrator is made only by a deliberate choice.
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Kullanıcı yönetimi"));
            QComboBox* role = dialog.findChild<QComboBox*>("role");
            QCOMPARE(role->currentText(), QStringLiteral("Kullanıcı"));
            QCOMPARE(role->count(), 2);
            QCOMPARE(role->itemText(1), QStringLiteral("Yönetici"));
            QVERIFY(dialog.findChild<QCheckBox*>()->isChecked());
            retype(named(dialog, "username"), "ayse");
            retype(named(dialog, "pin"), "4321");
            click(dialog, "Kaydet");
        });
        QVERIFY(click(window, "Kullanıcı ekle"));
        QCOMPARE(users->rowCount(), 2);
        // A PIN given by the administrator is temporary: the last column says that it must be
        // changed at the first sign-in. The administrator's own row has a dash there.
        QCOMPARE(cells(users, 1),
                 (QStringList{"ayse", "Kullanıcı", "Etkin", "İlk girişte zorunlu"}));
        QCOMPARE(cells(users, 0), (QStringList{"admin", "Yönetici", "Etkin", "—"}));
        // Empties the record, so that the warnings read after the next step belong to that step
        // alone.
        modal::take_shown();

        // The role is chosen by its Turkish name and stored as its fixed value.
        modal::set_next_responder([](QDialog& dialog) {
            dialog.findChild<QComboBox*>("role")->setCurrentText(QStringLiteral("Yönetici"));
            retype(named(dialog, "username"), "mehmet");
            retype(named(dialog, "pin"), "9876");
            click(dialog, "Kaydet");
        });
        QVERIFY(click(window, "Kullanıcı ekle"));
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(data.db->one("SELECT role FROM users WHERE username='mehmet'")->text("role"),
                 QStringLiteral("admin"));
        modal::take_shown();

        // A name sign-in could not tell apart is refused before anything is written.
        const QString before = whole_state(*data.db);
        modal::set_next_responder([](QDialog& dialog) {
            // Differs from the existing ayse in letter case only.
            retype(named(dialog, "username"), "AYSE");
            retype(named(dialog, "pin"), "1111");
            click(dialog, "Kaydet");
        });
        QVERIFY(click(window, "Kullanıcı ekle"));
        QCOMPARE(warnings(), QStringList{"Bu kullanıcı adı zaten kullanılıyor."});
        QCOMPARE(whole_state(*data.db), before);

        // No row chosen: the refusal of the kit.
        users->setCurrentCell(-1, -1);
        QVERIFY(click(window, "Düzenle / PIN sıfırla"));
        QCOMPARE(warnings(), QStringList{"Önce listeden bir kayıt seçin."});

        // A temporary PIN on his own row would lock the administrator out.
        select_row(users, 0);
        modal::set_next_responder([](QDialog& dialog) {
            // An empty PIN field means that the present PIN is kept, which the placeholder tells
            // the user. Typing 9999 is therefore a real reset.
            QCOMPARE(named(dialog, "pin")->placeholderText(),
                     QStringLiteral("Değiştirmemek için boş bırakın"));
            retype(named(dialog, "pin"), "9999");
            click(dialog, "Kaydet");
        });
        QVERIFY(click(window, "Düzenle / PIN sıfırla"));
        const QStringList refused = warnings();
        QCOMPARE(refused.size(), 1);
        // The refusal names the button he should use for his own PIN instead.
        QVERIFY(refused.first().contains("PIN değiştir"));
        // The snapshot taken before the duplicate name is still the right one, because none of the
        // three refused steps since then may write anything.
        QCOMPARE(whole_state(*data.db), before);
    }

    // The "Firma" fields always show the company a save writes into.
    void owner_adds_a_company_and_switches_to_it_and_back() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        window.navigate(SETTINGS);
        auto* switcher = window.findChild<QComboBox*>("company_switcher");
        QTableWidget* companies = list(window, "companies");
        QTabWidget* tabs = tabs_of(window);
        // The tab is looked up by its caption, so this test does not depend on the order of the
        // tabs.
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab) == QStringLiteral("Firma / Defter Yönetimi"))
                tabs->setCurrentIndex(tab);
        QCOMPARE(companies->rowCount(), 1);
        QVERIFY(companies->item(0, 0)->text().endsWith(" (Ana)"));
        QCOMPARE(companies->item(0, 2)->text(), QStringLiteral("Aktif"));

        select_row(companies, 0);
        // The main company can be opened for editing, but its active box is locked and a label
        // gives the reason.
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Firma/defter düzenle"));
            QVERIFY(!dialog.findChild<QCheckBox*>()->isEnabled());
            QVERIFY(has_label(dialog, "Ana firma/defter pasif yapılamaz."));
        });
        // Looked up beside the company table and not in the whole window, so that the click
        // belongs to this list.
        QVERIFY(click(*companies->parentWidget(), "Düzenle"));

        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Yeni firma/defter"));
            retype(named(dialog, "name"), "Şube Defteri");
            // The blanks around the description are cut off: the table below shows it without
            // them.
            retype(named(dialog, "description"), "  İkinci dükkan ");
            click(dialog, "Kaydet");
        });
        // With a single company there is nothing to switch to, so the switcher is hidden; it
        // appears as soon as the second one is saved.
        QVERIFY(!switcher->isVisibleTo(&window));
        QVERIFY(click(window, "Yeni firma/defter"));
        QCOMPARE(companies->rowCount(), 2);
        QCOMPARE(cells(companies, 1), (QStringList{"Şube Defteri", "İkinci dükkan", "Aktif"}));
        QVERIFY(switcher->isVisibleTo(&window));
        const qint64 main_book = *data.service->company_id();
        // The switcher carries the company id as item data, so the tests choose by id and not by
        // position.
        const qint64 branch = switcher->itemData(switcher->findText("Şube Defteri")).toLongLong();
        modal::take_shown();

        // Saved while the main company is active. The branch gets another number after the switch,
        // so a save into the wrong row would show.
        retype(named(window, "phone"), "0212 111 11 11");
        save(window);
        switcher->setCurrentIndex(switcher->findData(branch));
        QCOMPARE(*data.service->company_id(), branch);
        QCOMPARE(named(window, "company")->text(), QStringLiteral("Şube Defteri"));
        // A new company has no phone, so an empty field proves that the number of the main company
        // was not left standing.
        QCOMPARE(named(window, "phone")->text(), QString());
        retype(named(window, "phone"), "0312 222 22 22");
        save(window);
        // Reads the row straight from the database, past the page and the service, to see where
        // each save really went.
        const auto phone_of = [&](qint64 id) {
            return data.db->one("SELECT phone FROM companies WHERE id=?", {id})->text("phone");
        };
        QCOMPARE(phone_of(main_book), QStringLiteral("0212 111 11 11"));
        QCOMPARE(phone_of(branch), QStringLiteral("0312 222 22 22"));

        // Switched back from another page: the fields follow when the page is shown again.
        window.navigate(0);
        switcher->setCurrentIndex(switcher->findData(main_book));
        window.navigate(SETTINGS);
        QCOMPARE(named(window, "phone")->text(), QStringLiteral("0212 111 11 11"));
        QCOMPARE(switcher->currentData().toLongLong(), main_book);

        // A name already taken, in another letter case, is refused.
        modal::take_shown();
        const QString before = whole_state(*data.db);
        modal::set_next_responder([](QDialog& dialog) {
            // The capital of the Turkish i is İ, which ordinary lower-casing does not turn back
            // into a plain i. The comparison of names has to follow Turkish letters to find this
            // duplicate.
            retype(named(dialog, "name"), "ŞUBE DEFTERİ");
            click(dialog, "Kaydet");
        });
        QVERIFY(click(window, "Yeni firma/defter"));
        QCOMPARE(warnings(), QStringList{"Bu firma/defter adı zaten kullanılıyor."});
        QCOMPARE(whole_state(*data.db), before);
    }

    // A switch the page has not seen yet never lets a save write one company's details
    // into another.
    void save_after_an_unseen_switch_is_refused_and_reloads() {
        SignedIn data;
        const qint64 branch = data.service->save_company("Şube Defteri");
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        retype(named(window, "phone"), "0212 111 11 11");
        // Switches at the service, past the window's switcher. The page still shows the fields of
        // the main company together with the phone just typed.
        data.service->set_active_company(branch);
        const QString before = whole_state(*data.db);
        save(window);
        const QStringList refused = warnings();
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().startsWith("Aktif firma değişti"));
        QCOMPARE(whole_state(*data.db), before);
        // The refused save loads the fields of the branch, so the typed phone is gone and a
        // further save would write the branch's own details.
        QCOMPARE(named(window, "company")->text(), QStringLiteral("Şube Defteri"));
        QCOMPARE(named(window, "phone")->text(), QString());
    }

    // The session would go on writing into a book the switcher no longer shows.
    void company_in_use_cannot_be_made_passive() {
        SignedIn data;
        const qint64 branch = data.service->save_company("Şube Defteri");
        data.service->set_active_company(branch);
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        QTableWidget* companies = list(window, "companies");
        // Row 0 is the main company and row 1 the branch; the id stored in the row is compared
        // next to make sure of it.
        select_row(companies, 1);
        QCOMPARE(companies->item(1, 0)->data(Qt::UserRole).toLongLong(), branch);
        const QString before = whole_state(*data.db);
        modal::set_next_responder([](QDialog& dialog) {
            auto* active = dialog.findChild<QCheckBox*>();
            // Unlike that of the main company, this box can be changed. The refusal therefore
            // comes only when the dialog is saved.
            QVERIFY(active->isEnabled());
            tick(active);
            QVERIFY(!active->isChecked());
            click(dialog, "Kaydet");
        });
        QVERIFY(click(*companies->parentWidget(), "Düzenle"));
        const QStringList refused = warnings();
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().startsWith("Kullanılan firma/defter pasif yapılamaz;"));
        QCOMPARE(whole_state(*data.db), before);
    }

    void audit_view_lists_the_newest_thousand() {
        SignedIn data;
        data.db->transaction([](Connection& c) {
            // Writes entries 0 to 1004, five more than the view lists. Odd numbers carry a record
            // id and even ones none, so both forms of the record column appear in the first two
            // rows.
            for (int i = 0; i < 1005; ++i)
                _audit_row(c, std::nullopt, QStringLiteral("Deneme %1").arg(i),
                           QStringLiteral("customers"),
                           i % 2 ? std::optional<qint64>(i) : std::nullopt,
                           Json(QStringLiteral("ayrıntı %1").arg(i)));
        });
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Denetim kayıtları • Son 1000 işlem"));
            QCOMPARE(dialog.size(), QSize(1080, 620));
            auto* rows = dialog.findChild<QTableWidget*>("audit_rows");
            QCOMPARE(rows->rowCount(), 1000);
            // The newest entry comes first: row 0 is 1004, which is even, so nothing follows the
            // slash. An entry without a user is shown as "Sistem".
            QCOMPARE(cells(rows, 0).mid(1, 3),
                     (QStringList{"Sistem", "Deneme 1004", "customers / "}));
            QCOMPARE(cells(rows, 1).mid(1, 3),
                     (QStringList{"Sistem", "Deneme 1003", "customers / 1003"}));
            // Row 999 holds entry 1004 - 999 = 5, so the oldest five, 0 to 4, are left out.
            QCOMPARE(rows->item(999, 2)->text(), QStringLiteral("Deneme 5"));
            // Selecting a row fills the detail field; a plain JSON string is shown there without
            // its quotes.
            rows->setCurrentCell(1, 0);
            QCOMPARE(dialog.findChild<QPlainTextEdit*>("audit_detail")->toPlainText(),
                     QStringLiteral("ayrıntı 1003"));
            click(dialog, "Kapat");
        });
        QVERIFY(click(window, "Denetim kayıtlarını görüntüle"));
        QVERIFY(warnings().isEmpty());
    }

    // What the service writes reads as Turkish lines with lira amounts; the stored text stays
    // one click away for the technical service, and a field nobody named is still shown.
    void audit_view_reads_as_turkish() {
        SignedIn data;
        // These three calls let the service write its own audit entries, so the view is tested on
        // the form it really stores.
        const qint64 customer = data.service->save_customer({{"title", "Çağrı Ltd."}});
        data.service->save_movement(customer, QStringLiteral("Tahsilat"), 123456,
                                    QStringLiteral("2024-03-05T14:30:00"), QStringLiteral("kasa"));
        data.service->save_user(QStringLiteral("ayse"), QStringLiteral("4826"));
        data.db->transaction([](Connection& c) {
            // An entry written by hand with a key that has no Turkish name, beside one that has.
            _audit_row(c, std::nullopt, QStringLiteral("Yeni işlem"), QStringLiteral("x"),
                       std::nullopt, Json::object({{"yeni_alan", 5}, {"credit_limit", 250000}}));
        });
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        modal::set_next_responder([&](QDialog& dialog) {
            auto* rows = dialog.findChild<QTableWidget*>("audit_rows");
            auto* detail = dialog.findChild<QPlainTextEdit*>("audit_detail");
            // Finds a row by its action, because its position depends on how many entries the
            // service wrote. Gives -1 when there is none.
            const auto row_of = [&](const QString& action) {
                for (int row = 0; row < rows->rowCount(); ++row)
                    if (rows->item(row, 2)->text() == action) return row;
                return -1;
            };
            const int movement = row_of(QStringLiteral("Hareket eklendi"));
            QVERIFY(movement >= 0);
            rows->setCurrentCell(movement, 0);
            const QString text = detail->toPlainText();
            // The stored 123456 reads as 1.234,56 TL, the ISO time as 05.03.2024 14:30, and false
            // as "Hayır".
            for (const char* line : {"Önceki değerler: —", "Yeni değerler:", "    Tür: Tahsilat",
                                     "    Tutar: 1.234,56 TL", "    Tarih: 05.03.2024 14:30",
                                     "    Açıklama: kasa", "Kredi limiti aşımı onaylandı: Hayır"})
                QVERIFY2(text.split(u'\n').contains(QString::fromUtf8(line)), qPrintable(text));
            QVERIFY2(text.startsWith(QStringLiteral(
                         "Önceki değerler: —\nYeni değerler:\n    Tür: Tahsilat\n    Tutar:")),
                     qPrintable(text));
            // Neither key names nor raw values nor braces of the stored JSON may show through in
            // the readable text.
            for (const char* raw : {"amount", "123456", "after", "{", "false"})
                QVERIFY2(!text.contains(QString::fromUtf8(raw)), qPrintable(text));
            QVERIFY(rows->item(movement, 4)->text().contains(QStringLiteral("Tutar: 1.234,56 TL")));

            // Copying leaves the dialog open, and the clipboard gets the stored JSON with its
            // English keys and the amount in hundredths.
            click(dialog, "Teknik ayrıntıyı kopyala");
            const QString copied = QGuiApplication::clipboard()->text();
            QVERIFY2(copied.startsWith(QStringLiteral("{\"before\": null, \"after\": {")),
                     qPrintable(copied));
            QVERIFY(copied.contains(QStringLiteral("\"amount\": 123456")));

            rows->setCurrentCell(row_of(QStringLiteral("Kullanıcı kaydedildi")), 0);
            // The whole text is compared, so a PIN or its hash turning up in the entry would fail
            // here.
            QCOMPARE(detail->toPlainText(),
                     QStringLiteral("Kullanıcı adı: ayse\nRol: Kullanıcı\nAktif: Evet"));
            rows->setCurrentCell(row_of(QStringLiteral("Yeni işlem")), 0);
            // 250000 hundredths become 2.500,00 TL. The unknown key yeni_alan is made readable as
            // "Yeni alan" and comes after the credit limit, although it was written first.
            QCOMPARE(detail->toPlainText(),
                     QStringLiteral("Kredi limiti: 2.500,00 TL\nYeni alan: 5"));
            click(dialog, "Kapat");
        });
        QVERIFY(click(window, "Denetim kayıtlarını görüntüle"));
        QVERIFY(warnings().isEmpty());
    }

    void demo_buttons() {
        SignedIn data;
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        QVERIFY(click(window, "Örnek demo kayıtları oluştur"));
        QCOMPARE(modal::take_shown().last().text,
                 QStringLiteral("3 demo cari, vadeli borçlar ve zamanı gelmiş hatırlatmalar "
                                "oluşturuldu. Genel Bakış ekranından inceleyebilirsiniz."));
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM customers WHERE demo=1"), 3);

        // The answer is queued before the click. With "No" all three demo customers must still be
        // there.
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(window, "Demo kayıtlarını temizle"));
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM customers WHERE demo=1"), 3);
        modal::take_shown();

        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(window, "Demo kayıtlarını temizle"));
        QCOMPARE(modal::take_shown().last().text, QStringLiteral("Demo kayıtları temizlendi."));
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM customers WHERE demo=1"), 0);
        // Exactly one backup with this label exists: the confirmed clearing made it, and the one
        // that was declined made none.
        QCOMPARE(backups_in(Backups(*data.service).folder(), "DEMO_TEMIZLIK_ONCESI").size(), 1);
    }
};

// Browser and SettingsPageTest are declared with Q_OBJECT in this source itself, so the moc output
// has to be included after them; without it the program would not link.
QTEST_MAIN(SettingsPageTest)
#include "test_settings_page.moc"
