// The overview's line about the last verified database backup: its text and colour by age and
// backup mode under a fixed clock, and the way it leads to the backup page.
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/clickable_card.h"
#include "ui/main_window/main_window.h"

#include <QStackedWidget>

using namespace gui_test;
using zembra::testing::LedgerFixture;

namespace {

// 13 March 2024, 09:30.
const QDateTime MORNING(QDate(2024, 3, 13), QTime(9, 30));
const QColor WARNING("#a07626");
const QColor SUBHEADING("#738195");
constexpr int BACKUP_PAGE = 5;

// Declare a Shop before the window it opens: MainWindow is built on a reference to its service, so
// the Shop has to be destroyed last.
struct Shop : LedgerFixture {
    Shop() {
        clock.set(MORNING);
        // A PIN hash of the stored form, so that backups of this file pass validation.
        db->transaction([&](Connection& c) {
            c.exec("UPDATE users SET password=?", {QStringLiteral("pbkdf2_sha256$600000$") +
                                                   QString(32, u'a') + u'$' + QString(64, u'0')});
        });
    }
    // Writes straight to the table; the upsert works whether or not the file already holds the
    // key. The tests call it before open(), because the line is checked right after opening, with
    // no refresh in between.
    void set(const QString& key, const QString& value) {
        db->transaction([&](Connection& c) {
            c.exec(
                "INSERT INTO settings(key, value) VALUES(?, ?) "
                "ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                {key, value});
        });
    }
    std::unique_ptr<MainWindow> open() {
        auto window = std::make_unique<MainWindow>(*service);
        window->show();
        return window;
    }
};

// Found by object name. A renamed card gives null here, and text_of() would then dereference it.
ClickableCard* line_of(const MainWindow& window) {
    return window.findChild<ClickableCard*>(QStringLiteral("backupAge"));
}

QLabel* text_of(const MainWindow& window) {
    return line_of(window)->findChild<QLabel*>();
}

// Style sheet colours take effect when a widget is polished, so that is forced first; otherwise
// the label could still report its unstyled colour.
QColor drawn_colour(QLabel* label) {
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

}  // namespace

class OverviewBackupAgeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Runs before each test function and each data row, so that nothing recorded or queued in the
    // modal seam carries over.
    void init() { modal::reset(); }

    void text_and_colour_by_age_data() {
        QTest::addColumn<QString>("last_backup");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");

        const QString prefix = QStringLiteral("Son doğrulanmış yedek: ");
        QTest::newRow("today") << "2024-03-13T08:00:00"
                               << "Her ikisi" << prefix + "bugün" << false;
        // Age counts calendar dates, not spans of 24 hours: from 12 March 17:45 to 13 March 09:30
        // is under 16 hours, yet the text is "dün".
        QTest::newRow("yesterday") << "2024-03-12T17:45:12"
                                   << "Her gün" << prefix + "dün" << false;
        // Under 40 hours, but two dates apart. In daily mode the colour has turned by the second
        // day, while one day is still fine.
        QTest::newRow("two days, daily") << "2024-03-11T17:45:12"
                                         << "Her gün" << prefix + "2 gün önce" << true;
        QTest::newRow("two days, on closing")
            << "2024-03-11T17:45:12"
            << "Program kapanırken" << prefix + "2 gün önce" << true;
        QTest::newRow("ten days, off") << "2024-03-03T10:00:00"
                                       << "Kapalı" << prefix + "10 gün önce" << false;
        // 27 February to 13 March is 15 days because 2024 has a 29 February. With backups off, ten
        // days are still tolerated and fifteen are not.
        QTest::newRow("fifteen days, off") << "2024-02-27T10:00:00"
                                           << "Kapalı" << prefix + "15 gün önce" << true;
        QTest::newRow("never") << ""
                               << "Her ikisi"
                               << "Henüz doğrulanmış bir yedek yok." << true;
    }

    void text_and_colour_by_age() {
        QFETCH(QString, last_backup);
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        Shop shop;
        shop.set("last_backup", last_backup);
        shop.set("backup_mode", mode);
        auto window = shop.open();
        QCOMPARE(text_of(*window)->text(), text);
        QCOMPARE(drawn_colour(text_of(*window)), warning ? WARNING : SUBHEADING);
        QVERIFY(line_of(*window)->isVisible());
    }

    // The day moves on while the window stays open: the tick's refresh turns the line.
    void the_line_ages_with_the_clock() {
        Shop shop;
        shop.set("backup_mode", "Her gün");
        shop.set("last_backup", "2024-03-13T08:00:00");
        auto window = shop.open();
        QCOMPARE(text_of(*window)->text(), QStringLiteral("Son doğrulanmış yedek: bugün"));
        // The clock now reads 15 March 09:30, two dates after the backup, which in daily mode is
        // enough for the warning colour.
        shop.clock.set(MORNING.addDays(2));
        window->refresh();
        QCOMPARE(text_of(*window)->text(), QStringLiteral("Son doğrulanmış yedek: 2 gün önce"));
        QCOMPARE(drawn_colour(text_of(*window)), WARNING);

        // A backup of the program itself (validated before it gets its name) counts at once.
        window->backups.create(shop.dir.filePath("yedek"));
        // The clock still stands at 15 March, so "bugün" now means that day, and the colour has to
        // return from the warning too.
        window->refresh();
        QCOMPARE(text_of(*window)->text(), QStringLiteral("Son doğrulanmış yedek: bugün"));
        QCOMPARE(drawn_colour(text_of(*window)), SUBHEADING);
    }

    void a_click_opens_the_backup_page() {
        Shop shop;
        auto window = shop.open();
        QTest::mouseClick(line_of(*window), Qt::LeftButton);
        QCOMPARE(window->current_page(), BACKUP_PAGE);
        // Going to the page must not raise a box or dialog on the way.
        QVERIFY(modal::take_shown().isEmpty());
    }

    void keys_open_the_backup_page_too() {
        Shop shop;
        auto window = shop.open();
        line_of(*window)->setFocus();
        // The key goes to the card, not to the label inside it, so the card has to handle keys as
        // well as clicks.
        QTest::keyClick(line_of(*window), Qt::Key_Space);
        QCOMPARE(window->current_page(), BACKUP_PAGE);
    }
};

QTEST_MAIN(OverviewBackupAgeTest)
#include "test_overview_backup_age.moc"
