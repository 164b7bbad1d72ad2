#include "agent/main_program.h"
#include "agent/notice_text.h"
#include "agent/poll.h"
#include "core/clock.h"
#include "notify/reminder_notify.h"
#include "support/file_modes.h"
#include "tests/agent/agent_fixture.h"

#include <QtTest>

#include <sqlite3.h>

using namespace zembra;
using namespace zembra::agent;
using agent_test::DataFolder;

namespace {

const QDateTime NINE_TEN(QDate(2024, 3, 5), QTime(9, 10));

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Commits by any connection to the file since the last call, seen from `c`.
qint64 data_version(Connection& c) {
    return c.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

}  // namespace

class AgentPollTest : public QObject {
    Q_OBJECT

  private slots:
    void missing_file_is_never_created_and_logged_every_ten_minutes() {
        DataFolder folder;
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QVERIFY(!QFileInfo::exists(folder.data_file()));
        const QString line = "REMINDER_AGENT_DB_UNAVAILABLE: " + folder.data_file();
        QCOMPARE(folder.log_count(line), 1);
        clock.advance_seconds(10 * 60);
        poller.poll();
        QCOMPARE(folder.log_count(line), 2);
        QVERIFY(!QFileInfo::exists(folder.data_file()));
    }

    void missed_after_five_minutes_data() {
        QTest::addColumn<QString>("notify_at");
        QTest::addColumn<bool>("missed");
        QTest::newRow("ten minutes late") << "2024-03-05T09:00:00" << true;
        QTest::newRow("four minutes late") << "2024-03-05T09:06:00" << false;
        QTest::newRow("exactly five") << "2024-03-05T09:05:00" << false;
    }
    void missed_after_five_minutes() {
        QFETCH(QString, notify_at);
        QFETCH(bool, missed);
        DataFolder folder;
        folder.create();
        const qint64 id = folder.reminder(notify_at, QStringLiteral("Yılmaz'ı ara"));
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        const std::optional<Announcement> found = poller.poll();
        QVERIFY(found);
        QCOMPARE(found->reminders.size(), size_t(1));
        QCOMPARE(found->reminders[0].id, id);
        QCOMPARE(found->missed, missed);
        QCOMPARE(found->customer_title, QStringLiteral("Yılmaz Gıda"));
        QCOMPARE(found->amount, std::optional<qint64>(1250050));
        QVERIFY(found->sound);
        // Committed before the poll returned, as the agent's claim with the flag it found.
        QCOMPARE(
            folder.claims(QStringLiteral("claimed_by='agent' AND missed=%1 AND dedupe_key='%2'")
                              .arg(missed ? 1 : 0)
                              .arg(notify::dedupe_key(id, notify_at))),
            qint64(1));
        const TrayMessage message = tray_message(*found);
        QCOMPARE(message.title, missed ? QStringLiteral("Kaçırılmış Hatırlatma")
                                       : QStringLiteral("ZEMBRA Hatırlatma"));
        QCOMPARE(message.text, "Yılmaz'ı ara\nZaman: 05.03.2024 " + notify_at.mid(11, 5));
    }

    void several_due_in_one_poll_are_one_announcement_of_every_company() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:08:00");
        folder.reminder("2024-03-05T09:09:00", QStringLiteral("Ara"), folder.other_customer);
        folder.reminder("2024-03-05T09:11:00");  // not yet due
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        const std::optional<Announcement> found = poller.poll();
        QVERIFY(found);
        QCOMPARE(found->reminders.size(), size_t(2));
        QVERIFY(!found->missed);
        QVERIFY(found->customer_title.isEmpty());
        QVERIFY(!found->amount);
        const TrayMessage message = tray_message(*found);
        QCOMPARE(message.title, QStringLiteral("ZEMBRA Hatırlatmaları"));
        QCOMPARE(message.text, QStringLiteral("2 hatırlatmanız var. Detaylar için tıklayın."));
        QCOMPARE(count_text(2), QStringLiteral("2 hatırlatmanız var"));

        clock.advance_seconds(60);
        const std::optional<Announcement> next = poller.poll();
        QVERIFY(next);
        QCOMPARE(next->reminders.size(), size_t(1));
    }

    void automatic_reminder_shows_a_fixed_text_in_the_tray() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 movement = db.transaction([&](Connection& c) {
            return c.insert(
                "INSERT INTO movements(customer_id, occurred_at, kind, amount, due_date, user_id, "
                "created_at) VALUES(?, '2024-02-01T10:00:00', 'Borçlandır', 1250050, "
                "'2024-03-05', ?, '2024-02-01T10:00:00')",
                {folder.customer, folder.user});
        });
        folder.reminder("2024-03-05T09:00:00", QStringLiteral("Vade • Yılmaz Gıda"), 0, movement);
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        const std::optional<Announcement> found = poller.poll();
        QVERIFY(found);
        QVERIFY(found->automatic);
        const TrayMessage message = tray_message(*found);
        QCOMPARE(message.text, QStringLiteral("Vade hatırlatması\nZaman: 05.03.2024 09:00"));
        QVERIFY(!message.text.contains(QStringLiteral("Yılmaz")));
        QVERIFY(!message.title.contains(QStringLiteral("Yılmaz")));
    }

    void nothing_is_claimed_while_the_main_program_runs() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:00:00");
        clock::Fake clock(NINE_TEN);
        bool running = true;
        Poller poller(folder.data_file(), [&] { return running; });
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QCOMPARE(folder.claims(), qint64(0));
        // What the main program did not claim while it ran is announced once it is closed.
        running = false;
        QVERIFY(poller.poll());
        QCOMPARE(folder.claims(QStringLiteral("claimed_by='agent'")), qint64(1));
    }

    void a_key_is_announced_once_and_a_quiet_poll_writes_nothing() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        QVERIFY(poller.poll());
        Connection& c = db.connection();
        const qint64 before = data_version(c);
        for (int i = 0; i < 4; ++i) {
            clock.advance_seconds(15);
            QVERIFY(!poller.poll());
        }
        QCOMPARE(data_version(c), before);
        // A fresh agent finds the claim and stays silent as well.
        Poller restarted(folder.data_file(), [] { return false; });
        QVERIFY(!restarted.poll());
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_ALREADY_CLAIMED")), 0);

        // A snooze to a new time is a new occurrence.
        db.transaction([&](Connection& w) {
            w.exec("UPDATE reminders SET notify_at='2024-03-05T09:12:00' WHERE id=?", {id});
        });
        clock.advance_seconds(3 * 60);
        const std::optional<Announcement> again = poller.poll();
        QVERIFY(again);
        QCOMPARE(again->reminders[0].notify_at, QStringLiteral("2024-03-05T09:12:00"));
    }

    void a_claim_of_the_main_program_is_looked_up_not_fought_for() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        QVERIFY(notify::claim(db.connection(), notify::dedupe_key(id, "2024-03-05T09:00:00"),
                              notify::REMINDER_KIND, id, "2024-03-05T09:00:00",
                              notify::CLAIMED_BY_APP, false));
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        QVERIFY(!poller.poll());
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_ALREADY_CLAIMED")), 0);
    }

    void a_lost_claim_is_logged_once() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        // The main program's insert lands between the agent's look and its claim.
        db.connection().exec(
            "CREATE TRIGGER app_first BEFORE INSERT ON reminder_notifications "
            "WHEN NEW.claimed_by='agent' BEGIN "
            "INSERT INTO reminder_notifications(dedupe_key, kind, ref_id, due_at, claimed_by, "
            "claimed_at) VALUES(NEW.dedupe_key, 'reminder', NEW.ref_id, NEW.due_at, 'app', "
            "NEW.claimed_at); END");
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        QVERIFY(!poller.poll());
        clock.advance_seconds(15);
        QVERIFY(!poller.poll());
        QCOMPARE(folder.log_count("REMINDER_ALREADY_CLAIMED_BY_APP: " +
                                  notify::dedupe_key(id, "2024-03-05T09:00:00")),
                 1);
        QCOMPARE(folder.claims(QStringLiteral("claimed_by='agent'")), qint64(0));
    }

    void prunes_at_start_and_then_hourly_keeping_what_is_still_due() {
        DataFolder folder;
        Database& db = folder.create();
        const QString old = QStringLiteral("2023-08-01T09:00:00");
        const qint64 open_old = folder.reminder(old);
        const qint64 done_old = folder.reminder(old);
        db.transaction(
            [&](Connection& c) { c.exec("UPDATE reminders SET done=1 WHERE id=?", {done_old}); });
        auto add_claim = [&](qint64 id, const QString& due) {
            notify::claim(db.connection(), notify::dedupe_key(id, due), notify::REMINDER_KIND, id,
                          due, notify::CLAIMED_BY_APP, false);
        };
        add_claim(open_old, old);
        add_claim(done_old, old);
        add_claim(done_old, QStringLiteral("2023-09-10T09:00:00"));  // within 180 days
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        poller.poll();
        QCOMPARE(folder.claims(), qint64(2));
        QCOMPARE(folder.claims("ref_id=" + QString::number(open_old)), qint64(1));

        add_claim(done_old, QStringLiteral("2023-07-01T09:00:00"));
        clock.advance_seconds(30 * 60);
        poller.poll();
        QCOMPARE(folder.claims(), qint64(3));
        clock.advance_seconds(30 * 60);
        poller.poll();
        QCOMPARE(folder.claims(), qint64(2));
        // The open reminder, claimed long ago, was never announced again.
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_ALREADY_CLAIMED")), 0);
    }

    void a_damaged_file_is_logged_once_and_left_as_it_is() {
        DataFolder folder;
        {
            QFile file(folder.data_file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        }
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QCOMPARE(folder.log_count(QStringLiteral("Veritabanına bağlanılamadı")), 1);
        QCOMPARE(bytes_of(folder.data_file()), QByteArray(8192, 'x'));
        clock.advance_seconds(10 * 60);
        poller.poll();
        QCOMPARE(folder.log_count(QStringLiteral("Veritabanına bağlanılamadı")), 2);
    }

    void a_failing_query_is_logged_once() {
        DataFolder folder;
        Database& db = folder.create();
        folder.reminder("2024-03-05T09:00:00");
        db.connection().exec("DROP TABLE reminder_notifications");
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QCOMPARE(folder.log_count(QStringLiteral("Hatırlatma kontrolü başarısız")), 1);
    }

    void older_and_newer_files_are_left_alone() {
        DataFolder folder;
        Database& db = folder.create();
        folder.reminder("2024-03-05T09:00:00");
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });

        db.connection().exec("PRAGMA user_version=7");
        QVERIFY(!poller.poll());
        QCOMPARE(folder.claims(), qint64(0));
        QCOMPARE(folder.log_text(), QString());

        db.connection().exec("PRAGMA user_version=9");
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QCOMPARE(folder.claims(), qint64(0));
        QCOMPARE(folder.log_count(QStringLiteral("daha yeni bir sürüme ait (şema 9)")), 1);
    }

    void a_locked_file_is_logged_once_and_unchanged() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:00:00");
        folder.db.reset();
        const SqliteHandle holder = open_sqlite(folder.data_file(), SQLITE_OPEN_READWRITE);
        Connection other(holder.get());
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        clock::Fake clock(NINE_TEN);
        Poller poller(
            folder.data_file(), [] { return false; }, 50);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QVERIFY(folder.log_count(QStringLiteral("Veritabanına bağlanılamadı")) +
                    folder.log_count(QStringLiteral("Hatırlatma kontrolü başarısız")) ==
                1);
        QCOMPARE(other.scalar("SELECT COUNT(*) FROM reminder_notifications").toInt(), 0);
        other.exec("COMMIT");
    }

    void display_time_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("time") << "2024-03-05T09:00:00"
                              << "05.03.2024 09:00";
        QTest::newRow("no time") << "yarın sabah"
                                 << "yarın sabah";
        QTest::newRow("empty") << ""
                               << "";
    }
    void display_time() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(agent::display_time(stored), shown);
    }

    // The marker lies in the data folder beside the data file and is, like it, the owner's.
    void the_marker_is_for_the_owner_only() {
        const testing::UsualUmask umask;
        QTemporaryDir dir;
        QVERIFY(write_marker(dir.path(), 7));
        QCOMPARE(bytes_of(dir.filePath(MARKER_FILE_NAME)), QByteArray("{\"reminder_id\": 7}"));
        QCOMPARE(testing::mode_of(dir.filePath(MARKER_FILE_NAME)), 0600);
    }
};

QTEST_GUILESS_MAIN(AgentPollTest)
#include "test_agent_poll.moc"
