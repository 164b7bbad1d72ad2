/*
 * Runs the start-up storage warning against prepared folders and checks the boxes, the stored time
 * and the log. A test lays out a data file and perhaps a stray copy in its own Places, calls
 * show_storage_warning or the whole of run_cycles, and then reads what the modal recorder caught.
 * Time between warnings is simulated with a fake clock, and the time of the last warning lives in
 * the settings of the database under test.
 */
#include "app/cycle.h"
#include "app/message_boxes.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "tests/diagnostics/places.h"
#include "tests/gui/gui_fixture.h"

#include <QApplication>

using namespace gui_test;
using diagnostics_test::Places;
using diagnostics_test::write_file;

namespace {

// Taking the boxes also empties the record, so a second call sees only what was shown since the
// first.
QList<modal::Shown> warnings_shown() {
    return boxes_of(modal::take_shown(), modal::Kind::Warning);
}

// An unreadable file gives an empty text, which makes a contains() check fail rather than the
// helper.
QString log_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A copy of the data file where stray copies are known to appear.
void stray_copy(const Places& places, qint64 size = 4) {
    write_file(places.path("home/KORVA-Cari/cari.sqlite3"), QByteArray(size, 'x'));
}

const QString COPY_TEXT_END = QStringLiteral(
    "\n\nHiçbir dosya değiştirilmedi veya silinmedi. Ayrıntılar için giriş yaptıktan sonra "
    "Ayarlar / Teknik Servis Bilgileri bölümüne bakabilirsiniz.");

}  // namespace

class StorageWarningTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Clears the recorder before each test, so a box left by one is not counted in the next.
    void init() { modal::reset(); }

    void a_stray_copy_is_shown_once_a_week() {
        clock::Fake now(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        stray_copy(places, 2048);
        const Presenter boxes = message_boxes(true);

        show_storage_warning(db, places.path("data"), boxes);
        const QList<modal::Shown> shown = warnings_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, config::APP_NAME);
        QCOMPARE(shown[0].text, "Birden fazla ZEMBRA veri alanı tespit edildi:\n\n- " +
                                    places.path("home/KORVA-Cari/cari.sqlite3") + "  (2048 bayt)" +
                                    COPY_TEXT_END);
        // The stored time comes from the fake clock, and the next showing is measured from it.
        QCOMPARE(diagnostics::get_setting(db, diagnostics::ENVIRONMENT_WARNING_KEY),
                 QStringLiteral("2024-03-15T09:00:00"));

        // Six days on, at 21 March 09:00, the week is not over and no box appears. One more day
        // gives 22 March 09:00, exactly seven days after the first, and the box returns: the limit
        // itself already counts as over.
        now.advance_seconds(6 * 24 * 3600);
        show_storage_warning(db, places.path("data"), boxes);
        QVERIFY(warnings_shown().isEmpty());
        now.advance_seconds(24 * 3600);
        show_storage_warning(db, places.path("data"), boxes);
        QCOMPARE(warnings_shown().size(), 1);
        // The copy itself was never touched.
        QCOMPARE(QFileInfo(places.path("home/KORVA-Cari/cari.sqlite3")).size(), qint64{2048});
    }

    void sandbox_and_copies_share_one_box() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        stray_copy(places);
        // An empty program folder inside VirtualStore is enough to bring up the sandbox paragraph,
        // which comes first, with the copies after the dash.
        QDir().mkpath(places.path("local/VirtualStore/Program Files/ZEMBRA"));
        show_storage_warning(db, places.path("data"), message_boxes(true));
        const QList<modal::Shown> shown = warnings_shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(diagnostics::SANDBOX_MESSAGE +
                                         "\n\n—\n\nBirden fazla ZEMBRA veri alanı"));
    }

    void an_ordinary_place_shows_nothing_and_records_nothing() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        show_storage_warning(db, places.path("data"), message_boxes(true));
        QVERIFY(warnings_shown().isEmpty());
        // No time may be stored when nothing was shown, or it could hold back a real warning for a
        // week.
        QVERIFY(!db.one("SELECT value FROM settings WHERE key=?",
                        {diagnostics::ENVIRONMENT_WARNING_KEY}));
    }

    // A failing warning is only logged: the sign-in goes on.
    void a_failure_is_logged_and_the_start_goes_on() {
        Places places;
        // Without a copy there would be nothing to warn about and the failing box would never be
        // called.
        stray_copy(places);
        QDir().mkpath(places.path("data/logs"));
        const QString log_path = places.path("data/logs/korva.log");
        log::attach(log_path, 2000000, 5);
        Presenter failing = message_boxes(true);
        failing.warning = [](const QString&) { throw std::runtime_error("box broke"); };
        int bodies = 0;
        // The comma expression counts the run and returns 0. One body and code 0 together show
        // that the exception did not leave the warning step.
        const int code = run_cycles(
            places.path("data"), [&](Database&) { return ++bodies, 0; }, failing);
        log::detach();
        QCOMPARE(code, 0);
        QCOMPARE(bodies, 1);
        QVERIFY2(log_text(log_path).contains("ERROR Startup diagnostics failed"),
                 qPrintable(log_text(log_path)));
        // The general start-up failure has its own log text, which must not appear for a warning
        // that went wrong.
        QVERIFY(!log_text(log_path).contains("Startup failed"));
    }
};

// Creates a QApplication, which widgets need.
QTEST_MAIN(StorageWarningTest)
#include "test_storage_warning.moc"
