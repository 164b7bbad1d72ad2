/*
 * Runs whole sessions and program cycles over temporary data, with scripted input in place of a
 * user. A test queues one responder per expected dialog, in the order the dialogs will open, and
 * then calls run_session or run_cycles, which returns when the session has ended. Work in the main
 * window is handed to a timer beforehand, because the blocked test function cannot do it itself.
 * Once the call is back, the return code, the dialogs recorded by the modal helper, the database
 * and the log file are compared with what was expected.
 */
#include "app/application.h"
#include "app/cycle.h"
#include "app/failure_handler.h"
#include "app/message_boxes.h"
#include "app/session.h"
#include "core/log.h"
#include "core/recovery.h"
#include "tests/gui/gui_fixture.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace gui_test;
using namespace accounts_test;

namespace {

// Acts on the main window once it is on screen; the cycle under test runs the event loop.
class WhenMainWindowShown {
  public:
    // Build this before the blocking call: no window exists yet, so the timer looks again every 20
    // ms once the event loop runs. The timer is also the connection's context, so the lambda
    // holding `this` cannot fire after it is gone.
    explicit WhenMainWindowShown(std::function<void(MainWindow&)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(window); main && main->isVisible()) {
                    // Stopped before acting, because the action may run an event loop of its own
                    // and a further timeout would start it a second time.
                    timer_.stop();
                    act_(*main);
                    return;
                }
        });
        timer_.start(20);
    }

  private:
    QTimer timer_;
    std::function<void(MainWindow&)> act_;
};

// Signs in with the fixture's PIN 1234 from inside the sign-in dialog.
modal::Responder sign_in_as(const QString& name) {
    // The name is captured by value, since the responder runs long after this function has
    // returned.
    return [name](QDialog& login) {
        QTest::keyClicks(named(login, "username"), name);
        QTest::keyClicks(named(login, "secret"), "1234");
        click(login, "Giriş yap");
    };
}

// An object whose handling of any event fails, as a faulty event handler would.
class Faulty : public QObject {
  public:
    bool event(QEvent*) override { throw std::runtime_error("boom"); }
};

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

    // A new user sets up the administrator, must acknowledge the recovery code, reaches the
    // main window and signs out again, which asks for the next cycle.
    void first_run_shows_the_code_and_opens_the_main_window() {
        Workspace data;
        modal::set_next_responder([](QDialog& login) {
            // The leading zeros survive only while the PIN is handled as text; as a number 0042
            // would be 42.
            QTest::keyClicks(named(login, "secret"), "0042");
            QTest::keyClicks(named(login, "secret_repeat"), "0042");
            click(login, "Hesabı oluştur");
        });
        QString code;
        // Starts as true, so the check after the session also fails when the recovery screen never
        // opens or a QVERIFY leaves its responder early.
        bool closed_unacknowledged = true;
        modal::set_next_responder([&](QDialog& screen) {
            code = named<QLabel>(screen, "code")->text();
            // Escape normally rejects a QDialog; this screen has to stay open until the box is
            // ticked and the button pressed.
            QTest::keyClick(&screen, Qt::Key_Escape);
            QVERIFY(screen.isVisible());
            QVERIFY(!button_named(screen, "Devam Et")->isEnabled());
            tick(screen.findChild<QCheckBox*>());
            click(screen, "Devam Et");
            closed_unacknowledged = screen.result() != QDialog::Accepted;
        });
        QString signed_in;
        WhenMainWindowShown sign_out([&](MainWindow& window) {
            signed_in = window.s.user()->text("username");
            QVERIFY(has_label(window, "  admin · Yönetici"));
            click(window, "Oturumu kapat");
        });

        // RESTART_CODE stands for a sign-out, as opposed to 0 for a sign-in that was cancelled.
        QCOMPARE(run_session(*data.db), RESTART_CODE);
        QVERIFY(!closed_unacknowledged);
        QCOMPARE(signed_in, QStringLiteral("admin"));
        QVERIFY(recovery::verify_recovery_code(
            code, data.db->one("SELECT recovery_hash FROM users")->text("recovery_hash")));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, QStringLiteral("ZEMBRA • Giriş"));
        QCOMPARE(shown[1].title, QStringLiteral("PIN Kurtarma Kodu"));
    }

    void cancelled_sign_in_ends_the_program() {
        Workspace data;
        add_user(*data.db, {"admin"});
        // No responder is queued here, so the sign-in dialog closes without a sign-in.
        QCOMPARE(run_session(*data.db), 0);
        QCOMPARE(modal::take_shown().size(), 1);
    }

    // After a sign-out the data file is opened afresh and the sign-in dialog comes again;
    // closing that one ends the program with 0.
    void sign_out_starts_a_fresh_cycle() {
        QTemporaryDir dir;
        {
            // The inner scope closes this connection before run_cycles opens the same file.
            Database db(dir.filePath("cari.sqlite3"));
            add_user(db, {"admin", "admin", HASH_1234, "pin", 0, 1});
            db.transaction([](Connection& c) {
                // With a recovery hash already present no code screen comes up, so the two dialogs
                // counted at the end are both sign-ins.
                c.exec("UPDATE users SET recovery_hash='x'");
                c.exec("INSERT INTO settings(key, value) VALUES('backup_mode', 'Kapalı')");
            });
        }
        log::attach(dir.filePath("korva.log"), LOG_MAX_BYTES, LOG_BACKUPS);
        modal::set_next_responder(sign_in_as("admin"));
        bool asked_again = false;
        modal::set_next_responder([&](QDialog& login) {
            asked_again = named(login, "username")->text().isEmpty();
            QTest::keyClick(&login, Qt::Key_Escape);
        });
        // The timer stops after its first hit, so this signs out once; the second cycle is ended
        // by Escape in its sign-in dialog.
        WhenMainWindowShown sign_out([](MainWindow& window) { window.logout(); });
        QCOMPARE(run_cycles(dir.path(), run_session, message_boxes(true)), 0);
        log::detach();
        QVERIFY(asked_again);

        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, shown[1].title);
        QFile log_file(dir.filePath("korva.log"));
        QVERIFY(log_file.open(QIODevice::ReadOnly));
        // One line per cycle. The set-up above opened the file before the log was attached and so
        // adds none.
        QCOMPARE(QString::fromUtf8(log_file.readAll()).count("INFO Data file opened: "), 2);
    }

    void failed_cycle_shows_the_log_path() {
        QTemporaryDir dir;
        {
            Database db(dir.filePath("cari.sqlite3"));
            // A schema number above the one the program knows makes opening fail, which ends the
            // cycle with 1 instead of 0.
            db.connection().exec("PRAGMA user_version=9");
        }
        QCOMPARE(run_cycles(dir.path(), run_session, message_boxes(true)), 1);
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first(),
                 (modal::Shown{modal::Kind::Critical, "ZEMBRA",
                               "Uygulama açılamadı: Bu veritabanı daha yeni bir uygulama sürümü "
                               "gerektiriyor.\nGünlük: " +
                                   QDir::toNativeSeparators(main_log_path(dir.path())),
                               QString()}));
    }

    // A failure escaping an event handler is shown, and the program goes on.
    void unhandled_failure_is_shown_and_survived() {
        install_failure_handler(message_boxes(true));
        Faulty faulty;
        QEvent event(QEvent::User);
        // sendEvent comes back with false instead of throwing: the exception was caught on its way
        // out and the event counts as not handled.
        QVERIFY(!QCoreApplication::sendEvent(&faulty, &event));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first(),
                 (modal::Shown{modal::Kind::Critical, "ZEMBRA",
                               "Beklenmeyen hata: boom\nAyrıntı günlük dosyasına kaydedildi.",
                               QString()}));
        QVERIFY(QCoreApplication::instance());
    }

    // The main window of a session hands a refused company switch to the program's handler
    // for the unexpected.
    void refused_company_switch_reaches_the_program_handler() {
        Workspace data;
        add_user(*data.db, {"admin"});
        data.db->transaction([](Connection& c) {
            c.exec("UPDATE users SET recovery_hash='x'");
            c.exec("INSERT INTO settings(key, value) VALUES('backup_mode', 'Kapalı')");
            c.exec(
                "INSERT INTO companies(name, active, created_at) "
                "VALUES('Şube Defteri', 1, '2024-01-01T00:00:00')");
        });
        install_failure_handler(message_boxes(true));
        modal::set_next_responder(sign_in_as("admin"));
        WhenMainWindowShown choose([&](MainWindow& window) {
            // The second company is made passive behind the window's back, so the switcher still
            // offers an entry that the service will refuse.
            data.db->transaction(
                [](Connection& c) { c.exec("UPDATE companies SET active=0 WHERE is_default=0"); });
            auto* switcher = window.findChild<QComboBox*>("company_switcher");
            // Picks whichever entry is not current, because setting the same index again would
            // emit no change signal.
            switcher->setCurrentIndex(switcher->currentIndex() == 0 ? 1 : 0);
            // Without the sign-out the session would stay open and run_session would not return.
            window.logout();
        });
        QCOMPARE(run_session(*data.db), RESTART_CODE);
        // The sign-in dialog is in the record too, so only the critical boxes are counted.
        const auto critical = boxes_of(modal::take_shown(), modal::Kind::Critical);
        QCOMPARE(critical.size(), 1);
        QCOMPARE(critical.first().text,
                 QStringLiteral("Beklenmeyen hata: Firma/defter bulunamadı veya pasif.\n"
                                "Ayrıntı günlük dosyasına kaydedildi."));
    }

    void without_a_screen_no_box_waits() {
        message_boxes(false).warning("Bu veri klasörü için uygulama zaten açık.");
        QVERIFY(modal::take_shown().isEmpty());
    }
};

int main(int argc, char** argv) {
    // QTEST_MAIN would create a plain QApplication; here the tests run under the program's own
    // application class, which must exist before any widget does.
    zembra::Application application(argc, argv);
    SessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session.moc"
