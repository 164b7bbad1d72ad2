/*
 * Runs the reminder agent's poller on real SQLite files in temporary folders, with a fake clock at
 * 09:10 on 5 March 2024, and checks what it announces, which claim rows it stores and what it
 * logs. The usual path is to create the data file, insert reminders as stored rows, build a Poller
 * with a callback saying whether the main program runs, move the clock and poll. Claims in the
 * database tie one poll to the next, so the order of polls, clock steps and writes inside a test
 * matters. The last tests turn to the log throttle, the single-instance lock, the shown time and
 * the marker file.
 */
#include "agent/agent_lock.h"
#include "agent/main_program.h"
#include "agent/notice_text.h"
#include "agent/poll.h"
#include "core/clock.h"
#include "notify/reminder_notify.h"
#include "support/file_modes.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/full_disk.h"

#include <QtTest>

#include <QFileSystemWatcher>
#include <QProcess>

#include <sqlite3.h>

using namespace zembra;
using namespace zembra::agent;
using agent_test::DataFolder;

namespace {

// The due times in the tests are chosen around this moment, so moving it changes their outcome:
// 09:05:00 lies exactly 300 seconds before it and 09:11:00 is still to come.
const QDateTime NINE_TEN(QDate(2024, 3, 5), QTime(9, 10));

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with non-empty content, so a missing file fails their check.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything the folder shows of the data file and its companions, for "left as it was".
QStringList listing(const QString& folder) {
    // Subfolders are not entered, so lines written to logs/ do not show up as a change. Sorting by
    // name makes two listings comparable, and the time in milliseconds reveals a rewrite that left
    // the size as it was.
    QStringList seen;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        seen << QStringLiteral("%1 %2 %3")
                    .arg(entry.fileName())
                    .arg(entry.size())
                    .arg(entry.lastModified().toMSecsSinceEpoch());
    return seen;
}

// Commits by any connection to the file since the last call, seen from `c`.
qint64 data_version(Connection& c) {
    // The number is no count. SQLite changes it when another connection commits, not for commits
    // made through `c` itself, so only two values read from the same connection can be compared.
    return c.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share no state: each builds its own folder, clock and poller. A
// failed QVERIFY or QCOMPARE returns from the slot, and the destructors of the locals then clean
// up.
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
        // The loop has left the clock 75 seconds past the first poll, so this one comes 675
        // seconds after the first line was logged, beyond the ten minutes in which the same line
        // is held back.
        clock.advance_seconds(10 * 60);
        poller.poll();
        QCOMPARE(folder.log_count(line), 2);
        QVERIFY(!QFileInfo::exists(folder.data_file()));
    }

    // The rows fix the border: a reminder 300 seconds late still counts as on time, so "missed"
    // needs more than five minutes, not five or more.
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
        // The reminder was made without naming a customer, which the fixture turns into its first
        // one, "Yılmaz Gıda". The amount below is the expected_amount that the fixture writes into
        // each reminder.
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
        // mid(11, 5) takes the hours and minutes out of the stored form: "2024-03-05T09:06:00"
        // gives "09:06". Comparing the whole text also shows that the description stored by the
        // fixture stays out of the tray.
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
        // The two reminders are two minutes and one minute late, both within the five allowed.
        // Customer title and amount stay empty, as they could describe only one of the two.
        QVERIFY(!found->missed);
        QVERIFY(found->customer_title.isEmpty());
        QVERIFY(!found->amount);
        const TrayMessage message = tray_message(*found);
        QCOMPARE(message.title, QStringLiteral("ZEMBRA Hatırlatmaları"));
        QCOMPARE(message.text, QStringLiteral("2 hatırlatmanız var. Detaylar için tıklayın."));
        QCOMPARE(count_text(2), QStringLiteral("2 hatırlatmanız var"));

        // The clock now stands at 09:11:00, the very second of the third reminder, so a reminder
        // is due as soon as its time is reached. The other two are claimed by now and do not come
        // back.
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
        // The 0 selects the fixture's default customer. The title carries the customer's name on
        // purpose: the tray must replace it with a fixed phrase and keep only the time.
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
        // The callback captures `running` by reference, so the test can close the main program
        // between two polls without building a new Poller, which would lose what this one
        // remembers.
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
        // Read after the first poll, so that the commit of its claim is already counted. An
        // unchanged value after four more polls then means that the poller's own connection
        // committed nothing.
        const qint64 before = data_version(c);
        for (int i = 0; i < 4; ++i) {
            clock.advance_seconds(15);
            QVERIFY(!poller.poll());
        }
        QCOMPARE(data_version(c), before);
        // A fresh agent finds the claim and stays silent as well.
        Poller restarted(folder.data_file(), [] { return false; });
        // This poller has no memory of the first one's polls, so its silence can come only from
        // the claim row in the data file.
        QVERIFY(!restarted.poll());
        // The text is also the beginning of the longer "REMINDER_ALREADY_CLAIMED_BY_APP" line, so
        // a count of zero rules that one out too.
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_ALREADY_CLAIMED")), 0);

        // A snooze to a new time is a new occurrence.
        db.transaction([&](Connection& w) {
            // The key is built from the reminder's id and its notify_at. A new time therefore
            // gives a key that nobody has claimed, and the old claim row does not stand in its
            // way.
            w.exec("UPDATE reminders SET notify_at='2024-03-05T09:12:00' WHERE id=?", {id});
        });
        // The four quiet polls brought the clock to 09:11:00; three more minutes make it 09:14:00,
        // past the new time of 09:12:00.
        clock.advance_seconds(3 * 60);
        const std::optional<Announcement> again = poller.poll();
        QVERIFY(again);
        QCOMPARE(again->reminders[0].notify_at, QStringLiteral("2024-03-05T09:12:00"));
    }

    void a_claim_of_the_main_program_is_looked_up_not_fought_for() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        // The claim is in place before the first poll, so the agent can see it when it looks and
        // has no need to try an insert. That is why no line about a lost claim may appear, unlike
        // in the next test.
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
        // The trigger fires only for the agent's insert and first stores a row with the same key
        // for 'app', so the agent loses a claim that looked free a moment earlier. Its own nested
        // insert is for 'app' and does not match the WHEN condition. The second poll must not log
        // the loss again.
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
        // 180 days before the clock's day is 7 September 2023. Of the three claims, the finished
        // reminder's one of 1 August is removed and its one of 10 September is young enough to
        // stay. The open reminder's claim of 1 August stays despite its age, since without it the
        // reminder would be announced once more.
        QCOMPARE(folder.claims(), qint64(2));
        QCOMPARE(folder.claims("ref_id=" + QString::number(open_old)), qint64(1));

        add_claim(done_old, QStringLiteral("2023-07-01T09:00:00"));
        // Half an hour after the first pruning the new old claim is still there, making three. The
        // next step completes 3600 seconds, and the poll at exactly that point prunes again.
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
            // The inner block closes the file, and so flushes its bytes, before the poller opens
            // it. The content lacks the header of an SQLite file.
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
        // The file still opens as a database and only the look at the claims fails, so this takes
        // another path, with another log message, than a file that cannot be opened.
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

        // An older schema is passed over in silence: the whole log must be empty, not just free of
        // one message. A newer one, set further down, is reported once.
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
        // The fixture's own connection has to go first, or the holder could not get the file for
        // itself alone.
        folder.db.reset();
        const SqliteHandle holder = open_sqlite(folder.data_file(), SQLITE_OPEN_READWRITE);
        Connection other(holder.get());
        // In WAL mode BEGIN EXCLUSIVE alone would still let others read. The exclusive locking
        // mode shuts out readers as well, so the poll is stopped before it can look for reminders.
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        clock::Fake clock(NINE_TEN);
        Poller poller(
            folder.data_file(), [] { return false; }, 50);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        // The lock may be met while opening the file or at the first query, and each has its own
        // message. The sum demands one line in all, whichever it is.
        QVERIFY(folder.log_count(QStringLiteral("Veritabanına bağlanılamadı")) +
                    folder.log_count(QStringLiteral("Hatırlatma kontrolü başarısız")) ==
                1);
        // Counted through the connection that holds the lock, as any other would be refused.
        QCOMPARE(other.scalar("SELECT COUNT(*) FROM reminder_notifications").toInt(), 0);
        other.exec("COMMIT");
    }

    // With the main program closed, a poll that has nothing to find neither reads the file nor
    // opens it (which would make and remove its -wal and -shm files); a change of the file or a
    // reminder whose time has come is still found.
    void a_quiet_poll_leaves_the_folder_alone_and_misses_nothing() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:00:00");
        const qint64 later = folder.reminder("2024-03-05T09:12:00");
        // When the last connection closes, SQLite folds the -wal file into the data file and
        // removes it together with -shm. From here on, such a file in the folder would come from
        // the poller.
        folder.db.reset();
        clock::Fake clock(NINE_TEN);
        Poller poller(folder.data_file(), [] { return false; });
        QVERIFY(poller.poll());
        // The poll after one that claimed looks once more: the claims changed the file.
        clock.advance_seconds(15);
        QVERIFY(!poller.poll());
        const QStringList before = listing(folder.path());
        QVERIFY2(!before.join(u' ').contains(QStringLiteral("-wal")),
                 qPrintable(before.join(", ")));

        // The listing compares only two moments. The watcher also notices a file that was made and
        // removed in between, as a brief opening of the database would do.
        QFileSystemWatcher watcher({folder.path(), folder.data_file()});
        QSignalSpy folder_changed(&watcher, &QFileSystemWatcher::directoryChanged);
        QSignalSpy file_changed(&watcher, &QFileSystemWatcher::fileChanged);
        // The polls run from 09:10:30 to 09:11:45, ending before the second reminder's 09:12:00.
        for (int i = 0; i < 6; ++i) {
            clock.advance_seconds(15);
            QVERIFY(!poller.poll());
        }
        // The watcher reports through the event loop, which does not run during the polls. Without
        // this wait both counts would be zero whatever had happened.
        QTest::qWait(300);
        QCOMPARE(folder_changed.count(), 0);
        QCOMPARE(file_changed.count(), 0);
        QCOMPARE(listing(folder.path()), before);

        // 09:12:00: nothing was written, yet the second reminder has come due.
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 12)));
        const std::optional<Announcement> due = poller.poll();
        QVERIFY(due);
        QCOMPARE(due->reminders.front().id, later);

        // Written by the main program between two polls, due at once.
        {
            // This connection closes at the end of the block, before the next poll, as when the
            // main program writes and is then closed.
            Database db(folder.data_file());
            db.transaction([&](Connection& c) {
                c.exec(
                    "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                    "created_at) VALUES(?, 'Yeni', '2024-03-05T09:11:00', "
                    "'2024-03-05T09:11:00', ?, 'x')",
                    {folder.customer, folder.user});
            });
        }
        clock.advance_seconds(15);
        const std::optional<Announcement> added = poller.poll();
        QVERIFY(added);
        QCOMPARE(added->reminders.front().title, QStringLiteral("Yeni"));
        clock.advance_seconds(15);
        QVERIFY(!poller.poll());
    }

    // The main program writes while a poll is reading: the next poll must not take that change
    // for one it has already seen.
    void a_change_during_a_poll_is_found_by_the_next() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 seen = folder.reminder("2024-03-05T09:00:00");
        // With this reminder claimed beforehand, the first poll has nothing to announce, and
        // whatever the second one finds must be the row written in between.
        QVERIFY(notify::claim(db.connection(), notify::dedupe_key(seen, "2024-03-05T09:00:00"),
                              notify::REMINDER_KIND, seen, "2024-03-05T09:00:00",
                              notify::CLAIMED_BY_APP, false));
        clock::Fake clock(NINE_TEN);
        int asked = 0;
        qint64 written = 0;
        // Asked at the start of the poll and again, after the reads, before claiming.
        Poller poller(folder.data_file(), [&] {
            // The second question falls between the reads and the claims, so the new row, already
            // due, is missed by the reads of this poll. A poller that noted the file's state only
            // after reading would take the change for seen and stay silent. Later questions raise
            // the count past 2 and insert nothing more.
            if (++asked == 2) written = folder.reminder("2024-03-05T09:05:00");
            return false;
        });
        QVERIFY(!poller.poll());
        QCOMPARE(asked, 2);
        clock.advance_seconds(15);
        const std::optional<Announcement> found = poller.poll();
        QVERIFY(found);
        QCOMPARE(found->reminders.front().id, written);
    }

    // While the main program runs, the agent claims nothing and so has no reason to read.
    void polls_beside_the_running_main_program_leave_the_file_alone() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:00:00");
        folder.db.reset();
        clock::Fake clock(NINE_TEN);
        bool running = true;
        Poller poller(folder.data_file(), [&] { return running; });
        const QStringList before = listing(folder.path());
        QFileSystemWatcher watcher({folder.path()});
        QSignalSpy folder_changed(&watcher, &QFileSystemWatcher::directoryChanged);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        QTest::qWait(300);
        QCOMPARE(folder_changed.count(), 0);
        QCOMPARE(listing(folder.path()), before);
        running = false;
        QVERIFY(poller.poll());
    }

    // The main program holds a long write transaction: each poll gives up after its busy wait,
    // the same failure is written once in ten minutes, and the claim follows once it is free.
    void a_write_lock_held_elsewhere_is_logged_once_in_ten_minutes() {
        DataFolder folder;
        folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        Connection& holder = folder.db->connection();
        // BEGIN IMMEDIATE takes the write lock but, in WAL mode, lets others read. The poll
        // therefore finds the due reminder and fails only when it tries to store the claim.
        holder.exec("BEGIN IMMEDIATE");
        clock::Fake clock(NINE_TEN);
        Poller poller(
            folder.data_file(), [] { return false; }, 50);
        QElapsedTimer waited;
        waited.start();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!poller.poll());
            clock.advance_seconds(15);
        }
        const QString failed = QStringLiteral("Hatırlatma kontrolü başarısız");
        QCOMPARE(folder.log_count(failed), 1);
        clock.advance_seconds(10 * 60);
        QVERIFY(!poller.poll());
        QCOMPARE(folder.log_count(failed), 2);
        // Nothing was written in this transaction, so the file gives no sign of a change. The
        // reminder is found only if a failed poll is not remembered as one that had nothing to do.
        holder.exec("COMMIT");
        clock.advance_seconds(15);
        const std::optional<Announcement> found = poller.poll();
        QVERIFY(found);
        QCOMPARE(found->reminders.front().id, id);
        qInfo("five polls against the held lock took %lld ms", qlonglong(waited.elapsed()));
    }

    // The three lists of a row run in parallel: a line, its time in seconds after NINE_TEN and
    // whether it may be written. The period is kept for each line separately and ends at 600
    // seconds: 599 is held back, 600 is written.
    void log_throttle_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QList<bool>>("written");
        QTest::newRow("same line")
            << QStringList{"a", "a", "a"} << QList<int>{0, 300, 599} << QList<bool>{1, 0, 0};
        QTest::newRow("after ten minutes")
            << QStringList{"a", "a", "a"} << QList<int>{0, 599, 600} << QList<bool>{1, 0, 1};
        QTest::newRow("two faults in turn")
            << QStringList{"a", "b", "a", "b", "a"} << QList<int>{0, 15, 30, 45, 600}
            << QList<bool>{1, 1, 0, 0, 1};
        // A line held back does not move the period on.
        QTest::newRow("held back every 15 s")
            << QStringList{"a", "a", "a", "a"} << QList<int>{0, 585, 600, 615}
            << QList<bool>{1, 0, 1, 0};
        // A time before the last written one is let through. Otherwise a clock set back would
        // silence the line until it had caught up again.
        QTest::newRow("clock set back")
            << QStringList{"a", "a"} << QList<int>{600, 0} << QList<bool>{1, 1};
    }
    void log_throttle() {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, seconds);
        QFETCH(QList<bool>, written);
        LogThrottle throttle(DB_UNAVAILABLE_LOG_THROTTLE_SECONDS);
        QList<bool> got;
        for (qsizetype i = 0; i < lines.size(); ++i)
            got << throttle.allow(lines[i], NINE_TEN.addSecs(seconds[i]));
        QCOMPARE(got, written);
    }

    // Only a lock that another running agent holds stops an agent; one that cannot be written
    // leaves it running, and a later try takes the lock once that is possible.
    void single_instance_lock_data() {
        // The expected state travels as an int, because a test column of the enum's own type would
        // need that type registered with Qt.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("expected");
        QTest::newRow("free") << "" << int(LockState::held);
        QTest::newRow("held by a running agent") << "running" << int(LockState::held_elsewhere);
        QTest::newRow("left by an ended agent") << "ended" << int(LockState::held);
        QTest::newRow("a folder in its place") << "folder" << int(LockState::unavailable);
        QTest::newRow("full disk") << "full" << int(LockState::unavailable);
    }
    void single_instance_lock() {
        QFETCH(QString, obstacle);
        QFETCH(int, expected);
        // Declared before the folder and the locks, so that it is destroyed after them and the
        // file system is unmounted last. Only the "full" row tries to mount anything.
        std::optional<agent_test::SmallDisk> disk;
        if (obstacle == "full" && !disk.emplace().mounted())
            QSKIP("no right to mount a small tmpfs here");
        QTemporaryDir place((disk ? disk->path() : QDir::tempPath()) + "/lock-XXXXXX");
        const QString path = place.filePath(QStringLiteral("reminder_agent.lock"));
        std::optional<QLockFile> other;
        if (obstacle == "running") {
            // The holder is this same process, so the pid in the agent's log line below is the
            // test's own.
            other.emplace(path);
            QVERIFY(other->tryLock(0));
        } else if (obstacle == "ended") {
            QProcess ended;
            ended.start(QStringLiteral("true"), {});
            QVERIFY(ended.waitForStarted(5000));
            // Read while the process is known to QProcess, which answers 0 once it has ended.
            // Waiting for its end then leaves a pid with no running process behind it, written
            // below in the layout of QLockFile: pid, application name, host name.
            const qint64 pid = ended.processId();
            QVERIFY(ended.waitForFinished(5000));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(pid) + "\nKORVA_Cari_Reminder\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (obstacle == "folder") {
            QVERIFY(QDir(place.path()).mkdir(QStringLiteral("reminder_agent.lock")));
        } else if (obstacle == "full") {
            QVERIFY(disk->fill());
        }
        // The log goes to the ordinary temporary folder, not to the small disk, so the failure can
        // still be logged while that disk is full.
        DataFolder logs;
        AgentLock lock(path);
        QCOMPARE(int(lock.take_and_report(100)), expected);
        if (obstacle == "running")
            QCOMPARE(logs.log_count(QStringLiteral("Reminder agent zaten çalışıyor, çıkılıyor "
                                                   "(pid=%1 exe=")
                                        .arg(QCoreApplication::applicationPid())),
                     1);
        if (LockState(expected) == LockState::unavailable) {
            // A second failure in a row must not repeat the log line. Once the obstacle is gone,
            // the same AgentLock object has to succeed and report that once.
            QCOMPARE(int(lock.take_and_report(0)), int(LockState::unavailable));
            QCOMPARE(logs.log_count(QStringLiteral("Tek kopya kilidi alınamadı")), 1);
            if (obstacle == "folder")
                QVERIFY(QDir(place.path()).rmdir(QStringLiteral("reminder_agent.lock")));
            else
                disk->free();
            QCOMPARE(int(lock.take_and_report(0)), int(LockState::held));
            QCOMPARE(logs.log_count(QStringLiteral("Tek kopya kilidi alındı")), 1);
        }
        if (LockState(expected) != LockState::held_elsewhere) {
            // Held for real: the next agent finds it so.
            AgentLock next(path);
            // `lock` is still in scope here and holds the file. This proves that a reported "held"
            // has really shut out the next agent, also after an earlier "unavailable".
            QCOMPARE(int(next.take(0)), int(LockState::held_elsewhere));
        }
    }

    void display_time_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Seconds are dropped and the day comes first. A text that is no stored time, the empty
        // one included, comes back unchanged rather than as an error.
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
        // In place before the marker is written, as a umask acts only when a file is created.
        const testing::UsualUmask umask;
        QTemporaryDir dir;
        QVERIFY(write_marker(dir.path(), 7));
        QCOMPARE(bytes_of(dir.filePath(MARKER_FILE_NAME)), QByteArray("{\"reminder_id\": 7}"));
        // The mode is octal: reading and writing for the owner, nothing for the group or others.
        QCOMPARE(testing::mode_of(dir.filePath(MARKER_FILE_NAME)), 0600);
    }
};

// The guiless main creates a QCoreApplication, which gives the file watchers their event loop
// without needing a display. The .moc include has to follow the class, because Q_OBJECT is used in
// a source file rather than a header.
QTEST_GUILESS_MAIN(AgentPollTest)
#include "test_agent_poll.moc"
