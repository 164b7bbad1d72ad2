/*
 * Runs the reminder claim functions against a real SQLite file: choosing due reminders, building
 * dedupe keys, claiming occurrences singly or in a batch, pruning old claims, and playing the
 * reminder sound. ClaimFile gives each database test its own temporary data file. Where two
 * claimants matter, a test opens a second connection to the same path or starts separate racer
 * processes, so a claim has to be committed before the other side can see it. Tests that depend on
 * the current time install a clock::Fake, which has to stay in scope until the last call that
 * reads the clock.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/log.h"
#include "notify/reminder_notify.h"
#include "notify/sound.h"

#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <set>

using namespace zembra;

namespace {

// These names are passed in as the claimer and later compared with the claimed_by column, so the
// stored text has to equal them exactly.
const QString AGENT = notify::CLAIMED_BY_AGENT;
const QString APP = notify::CLAIMED_BY_APP;

// A data file with one customer in each of two companies, whose reminders are inserted as
// stored rows: the module reads the tables, whoever wrote them.
struct ClaimFile {
    // Company 1 is used without being inserted here, so a freshly opened Database is relied on to
    // hold it already. The user and both customers go in with one transaction, and their ids are
    // kept for the reminders added later.
    ClaimFile() : db(dir.filePath("cari.sqlite3")) {
        db.transaction([&](Connection& c) {
            user = c.insert(
                "INSERT INTO users(username, password, role, created_at, "
                "credential_kind) VALUES('yonetici', 'x', 'admin', 'x', 'pin')");
            const qint64 other = c.insert(
                "INSERT INTO companies(name, company, active, is_default, "
                "created_at) VALUES('İkinci', 'İkinci', 1, 0, 'x')");
            first_customer = add_customer(c, 1);
            second_customer = add_customer(c, other);
        });
    }

    // The code is built from the company id, so company 1 gets CR-1 and the two customers never
    // share a code.
    static qint64 add_customer(Connection& c, qint64 company) {
        return c.insert(
            "INSERT INTO customers(code, title, company_id, created_at) "
            "VALUES(?, 'Cari', ?, 'x')",
            {QStringLiteral("CR-%1").arg(company), company});
    }

    // A customer of 0 means first_customer, and notify_at is stored as event_at too. The text in
    // extra is pasted into the UPDATE as its SET list, for example "done=1", so it must be valid
    // SQL written by the test itself. It runs in a second transaction, because it needs the id
    // that the insert returned.
    qint64 reminder(const QString& notify_at, qint64 customer = 0, const QString& extra = {}) {
        const qint64 id = db.transaction([&](Connection& c) {
            return c.insert(
                "INSERT INTO reminders(customer_id, title, description, event_at, "
                "notify_at, user_id, created_at, expected_amount) "
                "VALUES(?, 'Ara', 'Gizli ayrıntı', ?, ?, ?, 'x', 500)",
                {customer ? customer : first_customer, notify_at, notify_at, user});
        });
        if (!extra.isEmpty())
            db.transaction([&](Connection& c) {
                c.exec("UPDATE reminders SET " + extra + " WHERE id=?", {id});
            });
        return id;
    }

    Connection& c() { return db.connection(); }

    // Must stay declared before db: members are destroyed in reverse order, so the database is
    // closed before its folder is removed.
    QTemporaryDir dir;
    Database db;
    qint64 user = 0;
    qint64 first_customer = 0;
    qint64 second_customer = 0;
};

// The reference id and due time are fixed whatever the key says, so only the key can decide
// whether the claim wins. The snoozed key for 10:00 is claimed through here with a due time of
// 09:00 and still has to win.
bool claim_for(Connection& c, const QString& key, const QString& claimer = APP) {
    return notify::claim(c, key, notify::REMINDER_KIND, 1, "2024-03-05T09:00:00", claimer, false);
}

// Output that ends in a newline splits into a last empty piece. It is skipped, since an empty
// string in both racers' sets would look like a key won twice.
QSet<QString> lines_of(const QByteArray& output) {
    QSet<QString> keys;
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty()) keys.insert(QString::fromUtf8(line));
    return keys;
}

}  // namespace

class TestReminderNotify : public QObject {
    Q_OBJECT

  private slots:
    void due_reminders_of_every_company_and_nothing_more() {
        ClaimFile f;
        // Due at exactly the moment asked about, which counts as due; the reminder at 09:00:01
        // below is one second too early.
        const qint64 later = f.reminder("2024-03-05T09:00:00");
        // Inserted second but due first, and in the other company, so the result order proves
        // sorting by time and not by id.
        const qint64 earlier = f.reminder("2024-03-05T08:00:00", f.second_customer);
        f.reminder("2024-03-05T09:00:01");
        // This reminder and the next are two hours overdue, so only the done mark and the deletion
        // mark can keep them out.
        f.reminder("2024-03-05T07:00:00", 0, "done=1");
        f.reminder("2024-03-05T07:00:00", 0, "deleted_at='2024-03-05T07:30:00'");

        const Records due = notify::due_reminders(f.c(), "2024-03-05T09:00:00");
        QCOMPARE(due.size(), size_t(2));
        QCOMPARE(due[0].integer("id"), earlier);
        QCOMPARE(due[1].integer("id"), later);
        // The stored rows also carry a description and an expected amount; neither may come back
        // with a due reminder.
        QCOMPARE(due[0].columns(), QStringList({"id", "title", "notify_at"}));
        QCOMPARE(due[1].text("notify_at"), QStringLiteral("2024-03-05T09:00:00"));
    }

    void missed_only_beyond_the_threshold_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("missed");
        QTest::newRow("on time") << "2024-03-05T09:00:00" << false;
        QTest::newRow("exactly five minutes") << "2024-03-05T09:05:00" << false;
        QTest::newRow("one second more") << "2024-03-05T09:05:01" << true;
        // The time of day, 08:00, is earlier than the due 09:00, so a comparison that ignored the
        // date would call this one on time.
        QTest::newRow("next day") << "2024-03-06T08:00:00" << true;
    }
    void missed_only_beyond_the_threshold() {
        QFETCH(QString, current);
        QFETCH(bool, missed);
        QCOMPARE(notify::is_missed("2024-03-05T09:00:00", current), missed);
        // The form without a current time has to read the clock, so the same moment is installed
        // there and must give the same answer.
        const clock::Fake fake(QDateTime::fromString(current, Qt::ISODate));
        QCOMPARE(notify::is_missed("2024-03-05T09:00:00"), missed);
    }

    void a_claim_is_won_once_and_a_snooze_is_a_new_occurrence() {
        ClaimFile f;
        const clock::Fake fake(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)));
        // Connection receives only the raw handle, so agent_handle has to outlive it; declared
        // first, it is destroyed last.
        const SqliteHandle agent_handle = open_sqlite(f.db.path(), SQLITE_OPEN_READWRITE);
        Connection agent(agent_handle.get());

        const QString key = notify::dedupe_key(17, "2024-03-05T09:00:00");
        QCOMPARE(key, QStringLiteral("r:17:2024-03-05T09:00:00"));
        QVERIFY(!notify::already_claimed(agent, key));
        QVERIFY(notify::claim(agent, key, "reminder", 17, "2024-03-05T09:00:00", AGENT, true));
        // The second claimant uses another connection and loses on the key alone, although its
        // claimer, reference id and missed flag all differ.
        QVERIFY(!claim_for(f.c(), key));
        QVERIFY(notify::already_claimed(f.c(), key));

        // The lost claim must leave the winner's row as it was. claimed_at holds the faked
        // 09:07:30 and not the due time, and missed is the flag the winner passed in.
        const Record row = *f.db.one("SELECT * FROM reminder_notifications");
        QCOMPARE(row.text("claimed_by"), AGENT);
        QCOMPARE(row.text("claimed_at"), QStringLiteral("2024-03-05T09:07:30"));
        QCOMPARE(row.integer("missed"), 1);
        QCOMPARE(row.integer("ref_id"), 17);

        // The due time is part of the key, so moving reminder 17 to 10:00 gives a key that the
        // 09:00 claim does not block.
        const QString snoozed = notify::dedupe_key(17, "2024-03-05T10:00:00");
        QCOMPARE(snoozed, QStringLiteral("r:17:2024-03-05T10:00:00"));
        QVERIFY(claim_for(f.c(), snoozed));
    }

    void a_claim_inside_an_open_transaction_is_refused() {
        ClaimFile f;
        // A claim inside a caller's transaction could be rolled back after it had been reported as
        // won. The exception has to travel out through transaction(), and the count below shows
        // that no row stayed behind.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, f.db.transaction([&](Connection& c) {
            claim_for(c, "r:1:2024-03-05T09:00:00");
        }));
        QCOMPARE(f.c().scalar("SELECT COUNT(*) FROM reminder_notifications").toInt(), 0);
    }

    void pruning_keeps_claims_due_at_the_limit() {
        ClaimFile f;
        // One claim lies a second before the last midnight of February's 28th ends, one exactly at
        // the limit and one after it; only the first may go.
        for (const char* due :
             {"2024-02-28T23:59:59", "2024-03-01T00:00:00", "2024-03-02T08:00:00"})
            notify::claim(f.c(), QStringLiteral("r:1:") + due, "reminder", 1, due, APP, false);
        notify::prune_old(f.c(), "2024-03-01T00:00:00");
        // The inner query sorts first so that group_concat joins the times in a fixed order and
        // one string comparison checks both which rows remain and how many.
        QCOMPARE(f.c()
                     .scalar("SELECT group_concat(due_at, ' ') FROM (SELECT due_at FROM "
                             "reminder_notifications ORDER BY due_at)")
                     .toString(),
                 QStringLiteral("2024-03-01T00:00:00 2024-03-02T08:00:00"));
    }

    void settings_and_schema_on_a_plain_connection() {
        ClaimFile f;
        // With no row stored the fallback comes back. The stored value is then '0', different from
        // the fallback, so the second read proves that the row was used.
        QCOMPARE(notify::read_setting(f.c(), "reminder_sound_enabled", "1"), QStringLiteral("1"));
        f.c().exec("INSERT INTO settings(key, value) VALUES('reminder_sound_enabled', '0')");
        QCOMPARE(notify::read_setting(f.c(), "reminder_sound_enabled", "1"), QStringLiteral("0"));
        QVERIFY(notify::schema_ready(f.c()));

        const SqliteHandle old =
            open_sqlite(f.dir.filePath("old.sqlite3"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        Connection old_file(old.get());
        // An otherwise empty file marked with user_version 7 must be reported as not ready, and
        // without an exception.
        old_file.exec("PRAGMA user_version=7");
        QVERIFY(!notify::schema_ready(old_file));
    }

    void a_batch_claim_wins_only_what_nobody_claimed_before() {
        ClaimFile f;
        const clock::Fake fake(QDateTime(QDate(2024, 3, 5), QTime(9, 1)));
        const SqliteHandle agent_handle = open_sqlite(f.db.path(), SQLITE_OPEN_READWRITE);
        Connection agent(agent_handle.get());
        const QString taken = notify::dedupe_key(1, "2024-03-05T09:00:00");
        QVERIFY(notify::claim(agent, taken, "reminder", 1, "2024-03-05T09:00:00", AGENT, false));

        // The first key is already held by the agent, so the batch contains one loss and two wins;
        // a lost key must not stop the ones after it.
        const std::vector<notify::Occurrence> wanted = {
            {taken, 1, "2024-03-05T09:00:00"},
            {notify::dedupe_key(2, "2024-03-05T08:00:00"), 2, "2024-03-05T08:00:00"},
            {notify::dedupe_key(3, "2024-03-05T09:01:00"), 3, "2024-03-05T09:01:00"}};
        const QSet<QString> won =
            notify::claim_all(f.c(), wanted, notify::REMINDER_KIND, APP);
        QCOMPARE(won, QSet<QString>({wanted[1].key, wanted[2].key}));
        // A second run wins nothing, not even the keys this same claimer holds, so asking again
        // cannot announce an occurrence twice. An empty list gives an empty result.
        QVERIFY(notify::claim_all(f.c(), wanted, notify::REMINDER_KIND, APP).isEmpty());
        QVERIFY(notify::claim_all(f.c(), {}, notify::REMINDER_KIND, APP).isEmpty());

        // Committed: the other connection sees every claim with its own fields.
        const Records rows = agent.rows(
            "SELECT dedupe_key, ref_id, due_at, claimed_by, claimed_at, missed "
            "FROM reminder_notifications ORDER BY ref_id");
        QCOMPARE(rows.size(), size_t(3));
        // The batch passed over the agent's row and did not overwrite its claimer.
        QCOMPARE(rows[0].text("claimed_by"), AGENT);
        QCOMPARE(rows[1].text("claimed_by"), APP);
        QCOMPARE(rows[1].text("due_at"), QStringLiteral("2024-03-05T08:00:00"));
        QCOMPARE(rows[2].text("claimed_at"), QStringLiteral("2024-03-05T09:01:00"));
        // claim_all is given no missed flag and has to settle it itself. The third occurrence is
        // due at the faked 09:01:00, no time has passed, and so it stores 0.
        QCOMPARE(rows[2].integer("missed"), 0);
    }

    void a_batch_claim_inside_an_open_transaction_is_refused() {
        ClaimFile f;
        // The batch form follows the same rule as a single claim: it must own its transaction.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, f.db.transaction([&](Connection& c) {
            notify::claim_all(c, {{"r:1:2024-03-05T09:00:00", 1, "2024-03-05T09:00:00"}},
                              notify::REMINDER_KIND, APP);
        }));
        QCOMPARE(f.c().scalar("SELECT COUNT(*) FROM reminder_notifications").toInt(), 0);
    }

    // The agent and the main program race for the same occurrences, poll after poll, while the
    // main program also writes; every key must be won exactly once and no caller may see the
    // file locked. The main program claims one key at a time or a whole tick at once.
    void two_processes_claim_every_occurrence_exactly_once_data() {
        QTest::addColumn<QString>("app");
        QTest::newRow("one by one") << APP;
        // This word is handed to the racer in place of APP, yet the last check still expects
        // claimed_by to equal APP for its rows.
        QTest::newRow("one transaction a tick") << QStringLiteral("app-batch");
    }
    void two_processes_claim_every_occurrence_exactly_once() {
        QFETCH(QString, app);
        ClaimFile f;
        constexpr int rounds = 25;
        constexpr int per_round = 12;
        const QDateTime first(QDate(2024, 3, 5), QTime(9, 0));
        QSet<QString> expected;
        f.db.transaction([&](Connection& c) {
            for (int round = 0; round < rounds; ++round)
                for (int i = 0; i < per_round; ++i) {
                    // The twelve reminders of a round share one due time, a minute after the round
                    // before: round 0 is due at 09:00 and round 24 at 09:24, 300 occurrences in
                    // all. Odd and even ones alternate between the two companies.
                    const QString at = first.addSecs(60LL * round).toString(Qt::ISODate);
                    const qint64 id = c.insert(
                        "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                        "created_at) VALUES(?, 'Ara', ?, ?, ?, 'x')",
                        {i % 2 ? f.first_customer : f.second_customer, at, at, f.user});
                    expected.insert(notify::dedupe_key(id, at));
                }
        });

        const QString go = f.dir.filePath("go");
        std::vector<std::unique_ptr<QProcess>> racers;
        // The order matters later: index 0 is the program and index 1 the agent, in racers as well
        // as in won.
        for (const QString& claimer : {app, AGENT}) {
            racers.push_back(std::make_unique<QProcess>());
            racers.back()->start(
                CLAIM_RACER_BINARY,
                {f.db.path(), claimer, go, QString::number(rounds), first.toString(Qt::ISODate)});
            QVERIFY(racers.back()->waitForStarted());
        }
        {
            QSaveFile signal(go);  // appears whole, so neither racer reads half a start time
            QVERIFY(signal.open(QIODevice::WriteOnly));
            // The start time lies 100 ms ahead, which gives both processes a chance to read it and
            // begin together.
            signal.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 100));
            QVERIFY(signal.commit());
        }
        // Meanwhile this process writes like the main program's own transactions.
        int writes = 0;
        while (racers[0]->state() != QProcess::NotRunning ||
               racers[1]->state() != QProcess::NotRunning) {
            f.db.transaction([&](Connection& c) {
                c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('last_backup', ?)",
                       {QString::number(++writes)});
            });
            // No event loop runs here, so this call is also what lets QProcess notice that a racer
            // has ended; without it the loop condition would not change. It waits at most 2 ms for
            // each racer, which keeps the writes frequent.
            for (auto& racer : racers) racer->waitForFinished(2);
        }

        QSet<QString> won[2];
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(racers[i]->exitStatus(), QProcess::NormalExit);
            // Any message on the error stream fails the test, even when the racer went on to
            // finish normally.
            QCOMPARE(QString::fromUtf8(racers[i]->readAllStandardError()), QString());
            QCOMPARE(racers[i]->exitCode(), 0);
            won[i] = lines_of(racers[i]->readAllStandardOutput());
        }
        // Disjoint sets whose union equals the expected keys mean that each key was won by exactly
        // one side. The row count and the loop below then tie the printed wins to what the table
        // holds.
        QVERIFY(!won[0].intersects(won[1]));
        QCOMPARE(won[0] + won[1], expected);
        QCOMPARE(f.c().scalar("SELECT COUNT(*) FROM reminder_notifications").toInt(),
                 int(expected.size()));
        for (const Record& row :
             f.db.rows("SELECT dedupe_key, claimed_by FROM reminder_notifications"))
            QVERIFY(won[row.text("claimed_by") == APP ? 0 : 1].contains(row.text("dedupe_key")));
        // How the wins are shared depends on timing, so the split is only printed and not checked.
        qInfo("app won %lld, agent won %lld, %d writes between", qlonglong(won[0].size()),
              qlonglong(won[1].size()), writes);
    }

    // A sound server's socket and its player on the path, both stand-ins: the player only
    // notes what it was asked to play.
    void a_reachable_sound_server_plays_the_file_in_the_background() {
        QTemporaryDir dir;
        // An empty ordinary file under the socket's name is enough here, since nothing connects to
        // it.
        QFile(dir.filePath("pipewire-0")).open(QIODevice::WriteOnly);
        QFile player(dir.filePath("pw-play"));
        QVERIFY(player.open(QIODevice::WriteOnly));
        // The script writes its arguments to a file beside itself. The interpreter has an absolute
        // path and echo is built into the shell, so it runs even when PATH holds nothing but this
        // folder.
        player.write("#!/bin/sh\necho \"$@\" > \"$0.args\"\n");
        // Closed before it is run: Linux refuses to execute a file that is still open for writing.
        player.close();
        player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString wav = dir.filePath("reminder-notification.wav");
        QFile(wav).open(QIODevice::WriteOnly);

        const QByteArray path = qgetenv("PATH");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("PATH", QFile::encodeName(dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        // The result is only kept here. A failing QVERIFY returns at once, so the environment is
        // put back before anything is checked.
        const bool played = play_reminder_sound(wav);
        qputenv("PATH", path);
        // A null value means the variable was not set, and it is then removed again instead of
        // being left behind empty.
        runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);

        QVERIFY(played);
        QFile args(dir.filePath("pw-play.args"));
        // The player runs in the background. Its shell creates the file before echo fills it, so
        // existence alone is not enough to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(args.exists() && args.size() > 0, 5000);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).trimmed(), wav);
    }

    void a_sound_that_cannot_play_is_logged_and_the_caller_goes_on() {
        QTemporaryDir dir;
        const QString log_path = dir.filePath("korva.log");
        log::attach(log_path, 1000000, 1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!play_reminder_sound(dir.filePath("missing.wav")));
        // A missing file must be reported quickly, because the caller waits for the answer.
        QVERIFY(timer.elapsed() < 1000);
        // The log is detached before its file is opened for reading.
        log::detach();
        QFile log_file(log_path);
        QVERIFY(log_file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log_file.readAll());
        QVERIFY(text.contains("ERROR Hatırlatma sesi çalınamadı"));
        QVERIFY(text.contains("missing.wav"));
    }
};

QTEST_GUILESS_MAIN(TestReminderNotify)
#include "test_reminder_notify.moc"
