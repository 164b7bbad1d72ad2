/*
 * Builds the main window over a workspace with an administrator already signed in, and checks how
 * it navigates, switches companies, takes automatic backups, reacts to reminder markers and ends.
 * Input comes as clicks on real widgets or as direct calls such as tick(), which stand in for the
 * window's timer. The end of a window is seen through its ended signal, whose code is RESTART_CODE
 * after a sign-out or a restore and 0 after a plain close. Several tests set restored before
 * closing, because that skips the closing backup and its possible question.
 */
#include "app/cycle.h"
#include "backup/backup.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/money.h"
#include "tests/gui/gui_fixture.h"
#include "ui/main_window/main_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

using namespace gui_test;
using namespace accounts_test;

namespace {

// The position in this list is the page number that navigate() and current_page() use: 0 is the
// start page, 1 the accounts and 3 the reminders.
const QStringList CAPTIONS = {"Genel Bakış", "Cariler",   "Tahsilat Takip", "Hatırlatmalar",
                              "Raporlar",    "Yedekleme", "Ayarlar"};

// A data folder with an administrator signed in (without the cost of a PIN check).
struct SignedIn : Workspace {
    // The base class is built first, so the database and the service already exist here. The
    // account has to be added before it can be signed in.
    SignedIn() { service->_sign_in(add_user(*db, {"admin"})); }
    QString folder() const { return dir.path(); }
    // The modes are stored as the Turkish texts themselves; the rows of
    // sign_out_and_closing_data() show the four that are used.
    void set_mode(const QString& mode) { service->save_settings({{"backup_mode", mode}}); }
    // Neither the chosen backup folder nor the local fallback can be made: files stand where
    // their folders would go.
    void break_backups() {
        // Opening for writing creates the file, and it stays when the QFile goes out of scope. A
        // folder cannot be made where a file of that name stands, nor below it, which is why
        // backup_dir points to a path inside "removed-disk".
        for (const char* name : {"removed-disk", "fallback-backups"}) {
            QFile blocker(dir.filePath(name));
            blocker.open(QIODevice::WriteOnly);
        }
        service->save_settings({{"backup_dir", dir.filePath("removed-disk/Yedekler")}});
    }
    // Counts by the prefix of automatic database backups, so other files in the folder do not
    // matter. The folder is asked for anew at each call and so follows the current settings.
    QStringList automatic_backups() {
        return backups_in(Backups(*service).folder(), AUTO_DB_PREFIX);
    }
};

// The tests use the position in the result as the page number, so the window has to create its
// navigation buttons in page order.
QList<QPushButton*> nav_buttons(const MainWindow& window) {
    QList<QPushButton*> found;
    for (QPushButton* candidate : window.findChildren<QPushButton*>())
        if (candidate->objectName() == u"nav") found.append(candidate);
    return found;
}

// Searches the visible page only. The pages each have a label of this name, and a search from the
// window could return that of a hidden one.
QString heading_of(const MainWindow& window) {
    auto* pages = window.findChild<QStackedWidget*>();
    return pages->currentWidget()->findChild<QLabel*>(QStringLiteral("heading"))->text();
}

// Records the addresses handed to the default browser instead of opening them.
class Browser : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by its name, given here as text, so open() has to stay a slot with this
    // name and a single QUrl parameter. Only https addresses are diverted.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Qt keeps a bare pointer to the handler object, so it must be withdrawn before the object is
    // gone.
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QStringList opened;
  public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

// The contrast ratio of two colours by their relative luminance, as accessibility rules use it.
double contrast(QRgb one, QRgb other) {
    const auto luminance = [](QRgb colour) {
        // Turns a stored channel of 0 to 255 into linear light between 0 and 1, with a straight
        // line near black and a power curve above it. 0 gives 0 and 255 gives 1.
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
               0.0722 * channel(qBlue(colour));
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Runs before each data row too, so a box left over from one row is not counted in the next.
    void init() { modal::reset(); }

    void shell_has_the_seven_pages_in_order() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("ZEMBRA"));
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Hazır • Yerel çalışma modu"));
        QVERIFY(has_label(window, "  admin · Yönetici"));
        QVERIFY(has_label(window, "By Korva"));
        // The button exists but stays hidden at the start, so it is the visibility that is checked
        // and not the presence.
        QVERIFY(!button_named(window, "İncele ↗")->isVisible());
        const QList<QPushButton*> nav = nav_buttons(window);
        QCOMPARE(nav.size(), MainWindow::PAGE_COUNT);
        const QStringList headings = {"İşletmenize genel bakış",
                                      "Cari hesaplar",
                                      "Tahsilat takip merkezi",
                                      "Hatırlatmalar",
                                      "Raporlar ve ekstreler",
                                      "Yedekleme",
                                      "Ayarlar"};
        for (int page = 0; page < MainWindow::PAGE_COUNT; ++page) {
            QCOMPARE(nav[page]->text(), CAPTIONS[page]);
            QTest::mouseClick(nav[page], Qt::LeftButton);
            QCOMPARE(window.current_page(), page);
            QCOMPARE(heading_of(window), headings[page]);
            // All buttons are looked at after every click, since a button that stayed checked from
            // an earlier page would show up only this way.
            for (int other = 0; other < MainWindow::PAGE_COUNT; ++other)
                QCOMPARE(nav[other]->isChecked(), other == page);
        }
        QCOMPARE(window.fmt(1250050), money(1250050, "TL"));
    }

    void company_switcher_appears_with_a_second_company() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        auto* switcher = window.findChild<QComboBox*>("company_switcher");
        // isVisibleTo() asks whether the switcher would show inside its window, and so does not
        // depend on whether the window itself is on the screen.
        QVERIFY(!switcher->isVisibleTo(&window));

        // The company is added through the service, behind the window's back, so the switcher has
        // to be refreshed by hand. The new company must appear without becoming the active one.
        const qint64 second = data.service->save_company("Şube Defteri");
        window.refresh_company_switcher();
        QVERIFY(switcher->isVisibleTo(&window));
        QCOMPARE(switcher->count(), 2);
        QCOMPARE(switcher->currentData().toLongLong(), *data.service->company_id());

        // The entry is looked up by the company's id and not by its position. Changing the index
        // is enough to switch the company, just as a user's choice would.
        switcher->setCurrentIndex(switcher->findData(second));
        QCOMPARE(*data.service->company_id(), second);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Aktif firma: Şube Defteri"));
        // Choosing the company that is already active must do nothing, so no new message may
        // appear. The bar is read at once, because the standing text comes back a little later.
        window.statusBar()->clearMessage();
        window.change_active_company(switcher->currentIndex());
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
    }

    // The code depends on how the window ends and the backup on the mode alone: "Program
    // kapanırken" and "Her ikisi" take one at the end, "Her gün" and "Kapalı" do not.
    void sign_out_and_closing_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("sign_out");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("backups");
        QTest::newRow("sign out, Her ikisi") << "Her ikisi" << true << RESTART_CODE << 1;
        QTest::newRow("close, Her gün") << "Her gün" << false << 0 << 0;
        QTest::newRow("close, Program kapanırken") << "Program kapanırken" << false << 0 << 1;
        QTest::newRow("sign out, Kapalı") << "Kapalı" << true << RESTART_CODE << 0;
    }
    void sign_out_and_closing() {
        QFETCH(QString, mode);
        QFETCH(bool, sign_out);
        QFETCH(int, code);
        QFETCH(int, backups);
        SignedIn data;
        data.set_mode(mode);
        MainWindow window(*data.service);
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        if (sign_out)
            QVERIFY(click(window, "Oturumu kapat"));
        else
            window.close();
        // The signal must come once only, and exit_code() must agree with the code it carried.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), code);
        QCOMPARE(window.exit_code(), std::optional<int>(code));
        QVERIFY(!window.isVisible());
        QCOMPARE(data.automatic_backups().size(), backups);
    }

    // The user may keep the window open when no closing backup could be taken.
    void failed_closing_backup_asks_first() {
        SignedIn data;
        // No mode is set here: the default already asks for a closing backup, or there would be no
        // question to answer.
        data.break_backups();
        MainWindow window(*data.service);
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(window, "Oturumu kapat"));
        QVERIFY(window.isVisible());
        // A refused sign-out must leave no trace. The close further down is a plain one and has to
        // end with 0, not with the code of the abandoned sign-out.
        QVERIFY(!window.logging_out);
        QCOMPARE(ended.size(), 0);
        const auto asked = modal::take_shown();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().text.startsWith("Kapanış yedeği alınamadı:\nYedek alınamadı. "));
        QVERIFY(asked.first().text.endsWith("\nYedek almadan kapatılsın mı?"));

        // The backup is tried again at the second attempt and fails again, so the question needs a
        // new answer.
        modal::set_next_answer(QMessageBox::Yes);
        window.close();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
    }

    void restore_ends_without_closing_backup() {
        SignedIn data;
        MainWindow window(*data.service);
        QSignalSpy ended(&window, &MainWindow::ended);
        window.show();
        // A restore is only simulated, by the flag and the sign-out. Closing must then ask for a
        // restart although "Oturumu kapat" was not pressed, and must work without a signed-in
        // user.
        window.restored = true;
        data.service->sign_out();
        window.close();
        QCOMPARE(ended.first().first().toInt(), RESTART_CODE);
        QVERIFY(data.automatic_backups().isEmpty());
    }

    // A failure at 10:00 is announced once; the ticks before 10:30 leave the backup alone.
    void failed_daily_backup_waits_thirty_minutes() {
        // The time stands still at 10:00 until it is moved by hand, so half an hour passes without
        // any waiting.
        clock::Fake time(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        SignedIn data;
        data.set_mode("Her gün");
        data.break_backups();
        MainWindow window(*data.service);
        // Taking the boxes also empties the list, so each call counts only the failures since the
        // call before.
        const auto failures = [] {
            int count = 0;
            for (const modal::Shown& box : modal::take_shown())
                if (box.title == u"Otomatik yedek alınamadı") ++count;
            return count;
        };
        window.tick();
        // Called after each tick, so that the tick's backup is over before its boxes are counted.
        window.finish_automatic_backups();
        QCOMPARE(failures(), 1);
        // Runs from 10:01 to 10:29, that is 29 ticks, all of which must stay silent. The single
        // minute added after the loop makes it 10:30, when the next attempt is due.
        for (int minute = 1; minute < 30; ++minute) {
            time.advance_seconds(60);
            window.tick();
            window.finish_automatic_backups();
        }
        QCOMPARE(failures(), 0);
        time.advance_seconds(60);
        window.tick();
        window.finish_automatic_backups();
        QCOMPARE(failures(), 1);
        // With no earlier Excel backup on record the weekly one is tried as well. Its failure is
        // the last message, so it is the one left in the status bar.
        QVERIFY(
            window.statusBar()->currentMessage().startsWith("Haftalık Excel yedeği alınamadı: "));
    }

    void failed_daily_backup_message() {
        clock::Fake time(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        SignedIn data;
        data.set_mode("Her gün");
        data.break_backups();
        // An Excel backup an hour old means that the weekly one is not due. Otherwise its own
        // failure would replace the status message checked at the end.
        data.service->save_settings({{"last_excel_backup", "2024-03-05T09:00:00"}});
        MainWindow window(*data.service);
        window.tick();
        window.finish_automatic_backups();
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, modal::Kind::Warning);
        QVERIFY(
            shown.first().text.endsWith("\nYedek klasörünü ve disk bağlantısını kontrol edin. "
                                        "30 dakika sonra yeniden denenecek."));
        QVERIFY(window.statusBar()->currentMessage().startsWith("Yedekleme başarısız: "));
    }

    // The first tick comes 0.8 seconds after the window is built and takes the day's backup.
    void first_tick_takes_the_daily_backup() {
        SignedIn data;
        data.set_mode("Her gün");
        // Marks the weekly Excel backup as just done, which leaves the daily backup as the only
        // work of the first tick.
        data.service->save_settings({{"last_excel_backup", now()}});
        QElapsedTimer elapsed;
        // Started before the window is built, so the measured time cannot come out shorter than
        // the timer's own delay.
        elapsed.start();
        MainWindow window(*data.service);
        window.show();
        QVERIFY(data.automatic_backups().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(data.automatic_backups().size(), 1, 5000);
        // The limit is 700 and not 800 milliseconds because Qt's ordinary timers may fire slightly
        // early.
        QVERIFY(elapsed.elapsed() >= 700);
        QTRY_VERIFY(window.statusBar()->currentMessage().startsWith("Otomatik yedek alındı: "));
        window.restored = true;
        window.close();
    }

    void agent_marker_opens_the_reminders_page() {
        SignedIn data;
        MainWindow window(*data.service);
        // Without a marker the call must leave the window on its first page.
        window.open_pending_reminder();
        QCOMPARE(window.current_page(), 0);
        const QString marker = QDir(data.folder()).filePath("pending_reminder.json");
        // The first round calls the method directly and the second goes through tick(), so both
        // ways of noticing a marker are covered. Moving to page 1 in between makes the jump to
        // page 3 visible.
        for (int round = 0; round < 2; ++round) {
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"reminder_id\": 7}");
            file.close();
            window.navigate(1);
            round == 0 ? window.open_pending_reminder() : window.tick();
            QCOMPARE(window.current_page(), 3);
            // The marker has to be gone, or every later tick would pull the user back to the
            // reminders.
            QVERIFY(!QFile::exists(marker));
            QVERIFY(nav_buttons(window)[3]->isChecked());
        }
    }

    // A marker that cannot be deleted (here a folder stands in its place) is acted on once and
    // its failed deletion logged once; a marker written anew is acted on again.
    void undeletable_agent_marker_is_acted_on_once() {
        SignedIn data;
        const QString log_path = data.dir.filePath("korva.log");
        log::attach(log_path, LOG_MAX_BYTES, LOG_BACKUPS);
        MainWindow window(*data.service);
        QDir folder(data.folder());
        // Creates a folder named like the marker with another folder inside. Since it is not
        // empty, even a plain removal of the folder would fail.
        QVERIFY(folder.mkpath("pending_reminder.json/kept"));
        const auto logged = [&] {
            QFile file(log_path);
            file.open(QIODevice::ReadOnly);
            return QString::fromUtf8(file.readAll())
                .count("Pending reminder marker could not be deleted");
        };

        window.open_pending_reminder();
        QCOMPARE(window.current_page(), 3);
        window.navigate(1);
        // The marker is still there during these calls, but the user has moved on to page 1 and
        // must not be taken away from it again, nor may the log grow.
        for (int tick = 0; tick < 3; ++tick) window.open_pending_reminder();
        QCOMPARE(window.current_page(), 1);
        QCOMPARE(logged(), 1);

        // Adding an entry changes the folder's modification time, which makes the marker look
        // newly written. The short wait keeps the new time from being equal to the old one.
        QTest::qWait(20);
        QVERIFY(folder.mkpath("pending_reminder.json/written-again"));
        window.open_pending_reminder();
        log::detach();
        QCOMPARE(window.current_page(), 3);
        QCOMPARE(logged(), 2);
    }

    // Timed messages and cleared ones give way to the standing text again.
    void status_bar_returns_to_its_standing_text() {
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        const QString standing = QStringLiteral("Hazır • Yerel çalışma modu");
        // Covers the two ways a message ends: this one runs out after 50 milliseconds, the next
        // has no time limit and is cleared.
        window.statusBar()->showMessage(QStringLiteral("Aktif firma: Şube Defteri"), 50);
        QTRY_COMPARE(window.statusBar()->currentMessage(), standing);
        window.statusBar()->showMessage(QStringLiteral("Otomatik yedek alındı: yedek"));
        window.statusBar()->clearMessage();
        QTRY_COMPARE(window.statusBar()->currentMessage(), standing);
        window.restored = true;
        window.close();
    }

    // A switch the service refuses goes to the failure handler the window was given, and the
    // switcher goes back to the active company.
    void refused_company_switch_goes_to_the_given_handler() {
        SignedIn data;
        QStringList handled;
        // The failure arrives as an exception_ptr, so it has to be thrown again to find out its
        // type and read its message.
        MainWindow window(*data.service, [&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const UserError& refusal) {
                handled.append(refusal.message());
            }
        });
        window.show();
        const qint64 active = *data.service->company_id();
        const qint64 second = data.service->save_company("Şube Defteri");
        window.refresh_company_switcher();
        // Done after the refresh and straight in the table, so the switcher still offers a company
        // that the service will no longer accept.
        data.db->transaction(
            [&](Connection& c) { c.exec("UPDATE companies SET active=0 WHERE id=?", {second}); });
        auto* switcher = window.findChild<QComboBox*>("company_switcher");
        switcher->setCurrentIndex(switcher->findData(second));

        QCOMPARE(handled, QStringList{"Firma/defter bulunamadı veya pasif."});
        QCOMPARE(*data.service->company_id(), active);
        QCOMPARE(switcher->currentData().toLongLong(), active);
        // The given handler takes the place of a message box, so the user must not see one as
        // well.
        QVERIFY(modal::take_shown().isEmpty());
        window.restored = true;
        window.close();
    }

    // The highlighted company in the switcher's open list is readable: text and background
    // differ in lightness at least as much as the common rule for body text asks (4.5:1).
    void company_list_highlight_is_readable() {
        SignedIn data;
        // With a single company the switcher is hidden and its list could not be opened.
        data.service->save_company("Şube Defteri");
        MainWindow window(*data.service);
        window.show();
        auto* switcher = window.findChild<QComboBox*>("company_switcher");
        switcher->showPopup();
        QAbstractItemView* list = switcher->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex current = list->model()->index(switcher->currentIndex(), 0);
        // Selects the entry directly, so the highlight does not depend on where the mouse pointer
        // happens to be.
        list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        // The item's own inside, without the frame lines at its edges; the item may reach
        // beyond the list's visible width.
        const QRect inside =
            list->visualRect(current).adjusted(3, 3, -3, -3) & list->viewport()->rect();
        const QImage shot = list->viewport()->grab(inside).toImage();
        switcher->hidePopup();

        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
        // The most frequent colour is taken as the background, since text covers less of the area
        // than its surroundings. The search starts from an arbitrary entry, which requires at
        // least one pixel in the picture.
        QRgb background = counts.constBegin().key();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts[background]) background = it.key();
        // The edges of letters are blends of text and background and have less contrast, so the
        // strongest contrast found stands for the text colour itself. 1 is the lowest possible
        // ratio and the result for a picture of one colour.
        double best = 1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            best = std::max(best, contrast(it.key(), background));
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(best)));
        window.restored = true;
        window.close();
    }

    void brand_area_opens_the_product_site_on_a_left_press() {
        // Declared before the window, so it is destroyed after it and catches every address opened
        // during the window's life.
        Browser browser;
        SignedIn data;
        MainWindow window(*data.service);
        window.show();
        QWidget* brand = window.findChild<QWidget*>("brand_area");
        QVERIFY(brand->toolTip().endsWith(" • Varsayılan tarayıcıda aç"));
        // A right press must open nothing, and a left one opens the page on the press itself; the
        // release that follows must not open it a second time.
        QTest::mousePress(brand, Qt::RightButton);
        QVERIFY(browser.opened.isEmpty());
        QTest::mousePress(brand, Qt::LeftButton);
        QCOMPARE(browser.opened, QStringList{ZEMBRA_SITE_URL});
        QTest::mouseRelease(brand, Qt::LeftButton);
        QCOMPARE(browser.opened.size(), 1);

        // Only addresses from the list of corporate links are accepted. Any other is refused with
        // an error whose message refusal_of() returns, even if it is a well-formed https address.
        window.open_corporate_link(CORPORATE_LINKS[0].address);
        QCOMPARE(browser.opened.size(), 2);
        QCOMPARE(refusal_of([&] { window.open_corporate_link("https://example.com"); }),
                 QStringLiteral("Geçersiz kurumsal bağlantı."));
        window.restored = true;
        window.close();
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
