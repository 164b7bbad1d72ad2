// The tray agent and the main program as the real programs, on one data folder, under a
// virtual X screen with a system tray (trayer). Run through xvfb-run.
#include "backup/backup.h"
#include "core/service.h"
#include "notify/reminder_notify.h"
#include "platform/process.h"
#include "support/file_modes.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/full_disk.h"
#include "tests/agent/x_input.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

using namespace zembra;
using agent_test::DataFolder;

namespace {

// AGENT_BINARY and ZEMBRA_BINARY must be defined by the build as string literals, because
// QStringLiteral pastes a prefix onto them at compile time.
const QString AGENT = QStringLiteral(AGENT_BINARY);
const QString MAIN = QStringLiteral(ZEMBRA_BINARY);

QString stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A file that cannot be opened reads as an empty string, so the tests can poll for files that a
// program has yet to write.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The process that the lock file names; 0 when it names none.
qint64 lock_holder(const QString& lock) {
    // Stays 0 unless getLockInfo fills it in. The call only reads the file, so a pid from here
    // does not show that the process still runs.
    qint64 pid = 0;
    QString host;
    QString name;
    return QLockFile(lock).getLockInfo(&pid, &host, &name) ? pid : 0;
}

// Claims in the data file, counted on a connection of the moment.
qint64 claims_in(const QString& data_file, const QString& where) {
    // Read-only, so that counting changes nothing in the folder under test. The tests that use
    // this have already reset folder.db and need a connection of their own.
    const SqliteHandle handle = open_sqlite(data_file, SQLITE_OPEN_READONLY);
    Connection c(handle.get());
    const qint64 count =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_notifications WHERE ") + where)
            .toLongLong();
    c.clear_cache();
    return count;
}

// The pop-up's place on the screen, found among the agent's windows by its fixed width.
std::optional<QRect> popup_on_screen() {
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    // A listing that fails or takes over five seconds counts as no pop-up; callers that wait for
    // one simply ask again.
    if (!tree.waitForFinished(5000)) return std::nullopt;
    // Captures height, x and y, where x and y may be negative. A window listed as 340x120+924+400
    // becomes QRect(924, 400, 340, 120).
    static const QRegularExpression window(
        QStringLiteral("\"KORVA_Cari_Reminder\"\\)\\s+340x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    const QString listing = QString::fromUtf8(tree.readAllStandardOutput());
    for (const QRegularExpressionMatch& match : window.globalMatch(listing)) {
        const QRect place(match.captured(2).toInt(), match.captured(3).toInt(), 340,
                          match.captured(1).toInt());
        // A window of the same name and width that is 40 pixels high or less is passed over, and
        // the search goes on to the next match.
        if (place.height() > 40) return place;
    }
    return std::nullopt;
}

// When xwininfo gives no answer the captures are empty and both sizes come out as 0, so the corner
// check in the test fails instead of passing by chance.
QSize screen_size() {
    QProcess root;
    root.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    root.waitForFinished(5000);
    const QString text = QString::fromUtf8(root.readAllStandardOutput());
    static const QRegularExpression width(QStringLiteral("Width: (\\d+)"));
    static const QRegularExpression height(QStringLiteral("Height: (\\d+)"));
    return {width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt()};
}

// One data folder with the agent started on it, a stand-in for the main program beside the
// test, and the sound calls recorded.
struct Run {
    // Only prepares the script and the environment; start() launches the agent. The folder is held
    // by reference and must outlive the Run, so the tests declare it first. The agent is then
    // killed before the folder goes away.
    Run(DataFolder& folder, int poll_ms) : folder(folder) {
        const QString script = bin.filePath(QStringLiteral("ZEMBRA"));
        QFile file(script);
        // Each start appends one line with the number of arguments, so a single start without
        // arguments leaves "0\n". The path is relative: started() finds the file only if the
        // program was started with bin as its working directory.
        if (file.open(QIODevice::WriteOnly)) file.write("#!/bin/sh\necho \"$#\" >> started.txt\n");
        file.close();
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_DATA_DIR"), folder.path());
        environment.insert(QStringLiteral("ZEMBRA_TEST_AGENT_POLL_MS"), QString::number(poll_ms));
        environment.insert(QStringLiteral("ZEMBRA_TEST_SOUND_RECORD"), sound_record());
        environment.insert(QStringLiteral("ZEMBRA_TEST_MAIN_PROGRAM"), script);
    }
    // Also runs when a failed QVERIFY returns early from a test, so no agent stays behind on the
    // folder. Waiting after the kill makes sure the processes are gone before bin is removed.
    ~Run() {
        for (QProcess* process : {&agent, &second})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }

    // True means that the process exists, not that it has taken its lock or polled yet, so tests
    // wait for log lines or files after this. The forwarded channels put the agent's output into
    // the test's own.
    bool start(QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(AGENT, {});
        return process.waitForStarted(10000);
    }
    bool start() { return start(agent); }

    // The tests count line ends here as sounds played. The file does not exist before the first
    // sound, which the silent test relies on.
    QString sound_record() const { return bin.filePath(QStringLiteral("sound.txt")); }
    QString started() const { return read(bin.filePath(QStringLiteral("started.txt"))); }
    QString log() const { return read(folder.log_path()); }
    // Counts the text anywhere in the log, also inside longer words: "REMINDER_NOTIFICATION_SHOWN"
    // is found in "MISSED_REMINDER_NOTIFICATION_SHOWN" too. A test that must tell the two apart
    // has to check the longer one for 0 as well.
    int count(const QString& text) const { return int(log().count(text)); }

    // The ids of each announcement, in order.
    std::vector<QStringList> announcements() const {
        // One list for each log line: "REMINDER_ANNOUNCED: 3,4" gives {"3", "4"}. The ids stay
        // text and can be compared with ref_id read as text.
        std::vector<QStringList> found;
        static const QRegularExpression line(QStringLiteral("REMINDER_ANNOUNCED: ([0-9,]+)"));
        for (const QRegularExpressionMatch& match : line.globalMatch(log()))
            found.push_back(match.captured(1).split(u','));
        return found;
    }

    DataFolder& folder;
    // Kept apart from the data folder, so that the script and the records do not show up in the
    // folder listings that the tests compare.
    QTemporaryDir bin;
    QProcessEnvironment environment;
    QProcess agent;
    // For a second copy on the same folder, which is expected to leave again by itself.
    QProcess second;
};

}  // namespace

// Qt Test runs the private slots as tests, with initTestCase first and cleanupTestCase last. Each
// test builds its own DataFolder and Run, so the tray process is all they share.
class AgentProgramsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run");
        tray_.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"),
                     QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
        QVERIFY(tray_.waitForStarted(10000));
        // waitForStarted shows only that trayer was launched. After half a second the state shows
        // whether it stayed up or ended at once, for example for want of a usable display.
        QTest::qWait(500);
        QCOMPARE(tray_.state(), QProcess::Running);
    }
    void cleanupTestCase() {
        tray_.kill();
        tray_.waitForFinished(5000);
    }

    void announces_what_falls_due_while_the_main_program_is_closed() {
        DataFolder folder;
        folder.create();
        const QDateTime now = QDateTime::currentDateTime();
        // Due shortly after the start, so the agent sees it fall due while running and must not
        // count it as missed.
        const qint64 id = folder.reminder(stamp(now.addSecs(2)), QStringLiteral("Çek tahsili"));
        Run run(folder, 200);
        QVERIFY(run.start());
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_NOTIFICATION_SHOWN") == 1, 15000);
        QCOMPARE(run.count("MISSED_REMINDER_NOTIFICATION_SHOWN"), 0);
        // The agent's message that no system tray was found; trayer must be running for this to
        // hold.
        QCOMPARE(run.count("Sistem tepsisi bulunamadı"), 0);
        QTRY_VERIFY(run.count("REMINDER_POPUP_SHOWN") == 1);
        QVERIFY(read(run.sound_record()).endsWith("assets/reminder-notification.wav\n"));
        QCOMPARE(run.count("REMINDER_SOUND_PLAYED"), 1);
        QCOMPARE(
            folder.claims(QStringLiteral("claimed_by='agent' AND missed=0 AND ref_id=%1").arg(id)),
            qint64(1));

        // The pop-up in the bottom-right corner of the screen.
        std::optional<QRect> popup;
        QTRY_VERIFY_WITH_TIMEOUT((popup = popup_on_screen()).has_value(), 5000);
        const QSize screen = screen_size();
        // The right edge lies exactly 16 pixels from the screen's edge and the bottom at least 210
        // above it. On a 1280x1024 screen that is x + width = 1264 and y + height at most 814.
        QCOMPARE(popup->x() + popup->width(), screen.width() - 16);
        QVERIFY(popup->y() + popup->height() <= screen.height() - 210);

        // A second copy for the same folder ends at once with 0, naming the first.
        QVERIFY(run.start(run.second));
        QVERIFY(run.second.waitForFinished(15000));
        QCOMPARE(run.second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.second.exitCode(), 0);
        // The message says that an agent is already running and gives its pid. It is looked for in
        // the folder's log and must carry the first copy's pid, not the second's.
        QCOMPARE(run.count(QStringLiteral("Reminder agent zaten çalışıyor, çıkılıyor (pid=%1 exe=")
                               .arg(run.agent.processId())),
                 1);
        QCOMPARE(run.agent.state(), QProcess::Running);

        // "Göster", clicked as a person would: the marker, then the main program.
        agent_test::XInput input;
        QVERIFY(input.available());
        popup = popup_on_screen();
        QVERIFY(popup.has_value());
        // right() and bottom() are the last pixels inside the rectangle. For a pop-up at (924,
        // 600) sized 340x120 they are 1263 and 719, so the click lands at (1225, 695). A change to
        // the pop-up's margins or button row has to be followed here.
        QVERIFY(input.click(popup->right() - 18 - 20, popup->bottom() - 14 - 10));
        // Compared as exact text, so the space after the colon counts.
        QTRY_COMPARE_WITH_TIMEOUT(read(folder.dir.filePath("pending_reminder.json")),
                                  QStringLiteral("{\"reminder_id\": %1}").arg(id), 5000);
        // One line holding 0: the main program was started once, without arguments.
        QTRY_COMPARE_WITH_TIMEOUT(run.started(), QStringLiteral("0\n"), 10000);
        QCOMPARE(run.count("REMINDER_OPEN_REQUESTED"), 1);
        QTRY_VERIFY(!popup_on_screen());
    }

    // A lock file that cannot be written is no other agent: the agent keeps running and
    // announcing, takes the lock on a later poll once it can, and from then on keeps a second
    // copy off the folder.
    void a_lock_file_that_cannot_be_written_does_not_end_the_agent_data() {
        // Qt Test takes the rows from the function with the _data suffix and runs the test once
        // for each.
        QTest::addColumn<bool>("full_disk");
        QTest::newRow("a folder in place of the lock file") << false;
        QTest::newRow("full disk") << true;
    }
    void a_lock_file_that_cannot_be_written_does_not_end_the_agent() {
        QFETCH(bool, full_disk);
        // Declared before the folder and the Run, so it is destroyed last: the agent is killed and
        // the folder removed while the small disk still exists.
        std::optional<agent_test::SmallDisk> disk;
        if (full_disk && !disk.emplace("size=8m").mounted())
            QSKIP("no right to mount a small tmpfs here");
        DataFolder folder(full_disk ? disk->path() : QDir::tempPath());
        folder.create();
        // The reminder has to be stored before the disk is filled, because afterwards there is no
        // room for it.
        const qint64 id = folder.reminder(stamp(QDateTime::currentDateTime()));
        folder.db.reset();
        const QString lock = folder.dir.filePath(QStringLiteral("reminder_agent.lock"));
        if (full_disk)
            QVERIFY(disk->fill());
        else
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("reminder_agent.lock")));
        const QString claimed = QStringLiteral("claimed_by='agent' AND ref_id=%1").arg(id);

        Run run(folder, 100);
        QVERIFY(run.start());
        // Time for about 15 polls in which the lock cannot be taken; the agent must survive them
        // all.
        QTest::qWait(1500);
        QCOMPARE(run.agent.state(), QProcess::Running);
        if (full_disk) {
            // Nothing is asked about announcing while the disk is full; the claim is checked
            // further down, once there is room again.
            disk->free();
        } else {
            // Without the lock it still announces.
            QTRY_COMPARE_WITH_TIMEOUT(claims_in(folder.data_file(), claimed), qint64(1), 10000);
            // Logged once, although the lock fails on poll after poll.
            QCOMPARE(run.count("Tek kopya kilidi alınamadı"), 1);
            // rmdir removes only an empty folder, so this also shows that nothing was put inside
            // it.
            QVERIFY(QDir(folder.path()).rmdir(QStringLiteral("reminder_agent.lock")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(lock_holder(lock), run.agent.processId(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(claims_in(folder.data_file(), claimed), qint64(1), 10000);
        // One sound in all: getting the lock late must not announce the same reminder again.
        QTRY_COMPARE_WITH_TIMEOUT(read(run.sound_record()).count(u'\n'), 1, 10000);

        QVERIFY(run.start(run.second));
        QVERIFY(run.second.waitForFinished(15000));
        QCOMPARE(run.second.exitCode(), 0);
        QCOMPARE(run.agent.state(), QProcess::Running);
        QCOMPARE(read(run.sound_record()).count(u'\n'), 1);
    }

    // With the main program closed and nothing new, the polls leave the data folder as it is:
    // no -wal or -shm file made and removed every poll.
    void quiet_polls_leave_the_folder_as_it_is() {
        DataFolder folder;
        folder.create();
        folder.reminder(stamp(QDateTime::currentDateTime()));
        // Closes the test's own connection, which could otherwise keep a -wal and a -shm file in
        // the folder.
        folder.db.reset();
        Run run(folder, 100);
        QVERIFY(run.start());
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_ANNOUNCED") == 1, 10000);
        // Lets the writes that belong to the announcement finish before the folder is recorded.
        QTest::qWait(500);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        // Equal listings before and after would miss a file made and removed in between; the
        // watcher reports it. The logs subfolder is not watched.
        QFileSystemWatcher watcher({folder.path(), folder.data_file()});
        QSignalSpy changes(&watcher, &QFileSystemWatcher::directoryChanged);
        QSignalSpy written(&watcher, &QFileSystemWatcher::fileChanged);
        // About 20 polls at 100 ms.
        QTest::qWait(2000);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(written.count(), 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
        QVERIFY2(!before.contains("cari.sqlite3-wal"), qPrintable(before.join(", ")));
        QCOMPARE(run.agent.state(), QProcess::Running);

        // What the main program adds meanwhile is still found.
        folder.db = std::make_unique<Database>(folder.data_file());
        folder.reminder(stamp(QDateTime::currentDateTime()));
        folder.db.reset();
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_ANNOUNCED") == 2, 10000);
    }

    void without_a_data_file_it_creates_none_and_waits() {
        // create() is left out at first, so the folder holds no data file when the agent starts.
        DataFolder folder;
        Run run(folder, 100);
        QVERIFY(run.start());
        QTest::qWait(2500);
        QCOMPARE(run.agent.state(), QProcess::Running);
        // Other files may appear here, so only the data file and its two companions are ruled out.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files);
        QVERIFY2(!left.contains("cari.sqlite3") && !left.contains("cari.sqlite3-wal") &&
                     !left.contains("cari.sqlite3-shm"),
                 qPrintable(left.join(", ")));
        // Reported once over some 25 polls, not on each of them.
        QCOMPARE(run.count("REMINDER_AGENT_DB_UNAVAILABLE: " + folder.data_file()), 1);
        // The file appears, made by the main program: the agent takes it up.
        folder.create();
        folder.reminder(stamp(QDateTime::currentDateTime()));
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_ANNOUNCED") == 1, 10000);
    }

    // Started alone, the agent closes what an older version left open in the data folder.
    void closes_the_data_folder_to_other_accounts() {
        DataFolder folder;
        folder.create();
        // Four entries that others may read; the "4 entries" awaited below must change along with
        // this list.
        for (const auto& [path, mode] : {std::pair{folder.path(), 0755},
                                         {folder.dir.filePath("logs"), 0755},
                                         {folder.data_file(), 0644},
                                         {folder.log_path(), 0644}})
            QVERIFY(testing::set_mode(path, mode));
        Run run(folder, 100);
        QVERIFY(run.start());
        QTRY_VERIFY_WITH_TIMEOUT(run.count("access of other accounts removed from 4 entries") == 1,
                                 10000);
        QCOMPARE(testing::mode_of(folder.path()), 0700);
        QCOMPARE(testing::mode_of(folder.dir.filePath("logs")), 0700);
        QCOMPARE(testing::mode_of(folder.data_file()), 0600);
        QCOMPARE(testing::mode_of(folder.log_path()), 0600);
        // Waited for, because the agent makes the lock file in its own time.
        QTRY_COMPARE(testing::mode_of(folder.path() + "/reminder_agent.lock"), 0600);
    }

    void an_unwritable_log_folder_changes_nothing_else() {
        DataFolder folder;
        folder.create();
        log::detach();
        QVERIFY(QDir(folder.dir.filePath(QStringLiteral("logs"))).removeRecursively());
        {
            // A plain file named logs takes the folder's place, so no log file can be made beneath
            // that path.
            QFile blocker(folder.dir.filePath(QStringLiteral("logs")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        folder.reminder(stamp(QDateTime::currentDateTime()));
        Run run(folder, 100);
        // Started by hand, because Run::start() would forward the channels and leave no error
        // output to read at the end.
        run.agent.setProcessChannelMode(QProcess::SeparateChannels);
        run.agent.setProcessEnvironment(run.environment);
        run.agent.start(AGENT, {});
        QVERIFY(run.agent.waitForStarted(10000));
        // With no log to read, the sound record is what tells that the reminder was announced.
        QTRY_VERIFY_WITH_TIMEOUT(read(run.sound_record()).count(u'\n') == 1, 15000);
        QTest::qWait(500);
        QCOMPARE(run.agent.state(), QProcess::Running);
        QCOMPARE(read(run.sound_record()).count(u'\n'), 1);
        QCOMPARE(folder.claims(QStringLiteral("claimed_by='agent'")), qint64(1));
        // The warning that the log file cannot be written must come once, however many messages
        // are lost.
        QCOMPARE(QString::fromLocal8Bit(run.agent.readAllStandardError())
                     .count(QStringLiteral("Günlük dosyası yazılamıyor")),
                 1);
    }

    void silent_while_the_main_program_holds_its_lock() {
        DataFolder folder;
        folder.create();
        QProcess main;
        main.setProcessChannelMode(QProcess::ForwardedChannels);
        main.start(MAIN, {QStringLiteral("--data-dir"), folder.path()});
        QVERIFY(main.waitForStarted(10000));
        const QString lock = folder.dir.filePath(QStringLiteral("application.lock"));
        // The agent is started only after the main program holds its lock; otherwise it could
        // announce something first.
        QTRY_VERIFY_WITH_TIMEOUT(platform::lock_file_held(lock), 15000);

        const QDateTime now = QDateTime::currentDateTime();
        // One reminder is already due and the other falls due during the three-second wait below,
        // so both cases are covered while the lock is held.
        folder.reminder(stamp(now.addSecs(-1)));
        folder.reminder(stamp(now.addSecs(1)));
        Run run(folder, 100);
        QVERIFY(run.start());
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_AGENT_STARTED") == 1, 10000);
        QTest::qWait(3000);
        QCOMPARE(folder.claims(), qint64(0));
        QCOMPARE(run.count("REMINDER_ANNOUNCED"), 0);
        QVERIFY(!QFileInfo::exists(run.sound_record()));

        // "ZEMBRA'yu Aç" and "Göster" start nothing while it runs: covered in one process; here
        // the main program ends, and what it left unannounced is announced once.
        main.terminate();
        if (!main.waitForFinished(10000)) main.kill();
        main.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_ANNOUNCED") == 1, 10000);
        // Both reminders were due by the time the main program ended, so they come in one
        // announcement with two ids.
        QCOMPARE(run.announcements().front().size(), 2);
        QTest::qWait(1000);
        QCOMPARE(run.count("REMINDER_ANNOUNCED"), 1);
    }

    void no_key_is_announced_twice_across_both_programs() {
        DataFolder folder;
        Database& db = folder.create();
        const QDateTime start = QDateTime::currentDateTime();
        constexpr int REMINDERS = 40;
        for (int i = 0; i < REMINDERS; ++i)
            folder.reminder(stamp(start.addSecs(1 + i / 6)), QStringLiteral("Ara %1").arg(i));
        Run run(folder, 100);
        QVERIFY(run.start());

        // The main program's side: what it claims when it shows its notice, with a short-lived
        // connection of its own each round, as often as the agent polls or more.
        QSet<QString> app_won;
        QElapsedTimer rounds;
        rounds.start();
        int round = 0;
        while (rounds.elapsed() < 9000) {
            // This side polls more often than the agent and could win every key, which would
            // leave the agent's claims untested: it lets the agent have the first keys that
            // fall due (or gives up after three seconds), and the race over the rest checks
            // that no key is claimed twice.
            if (run.count("REMINDER_ANNOUNCED") == 0 && rounds.elapsed() < 3000) {
                QTest::qWait(30);
                continue;
            }
            const SqliteHandle handle = open_sqlite(folder.data_file(), SQLITE_OPEN_READWRITE);
            // If the agent is writing at that moment, this side waits up to 15 seconds instead of
            // failing.
            sqlite3_busy_timeout(handle.get(), 15000);
            Connection c(handle.get());
            std::vector<notify::Occurrence> fresh;
            for (const Record& due : notify::due_reminders(c, now())) {
                const QString key = notify::dedupe_key(due.integer("id"), due.text("notify_at"));
                // Only a first sieve: the agent may still claim the key between this check and
                // claim_all.
                if (!notify::already_claimed(c, key))
                    fresh.push_back({key, due.integer("id"), due.text("notify_at")});
            }
            // Counts what claim_all reports as won, not everything in fresh, since the agent may
            // have taken some of those keys.
            app_won.unite(
                notify::claim_all(c, fresh, notify::REMINDER_KIND, notify::CLAIMED_BY_APP));
            c.clear_cache();
            ++round;
            // Waits of 30 and 70 ms in turn, so the rounds fall unevenly against the agent's 100
            // ms polls.
            QTest::qWait(round % 2 ? 30 : 70);
        }
        // Gives the agent time to log the last announcement before claims and log are compared.
        QTest::qWait(500);

        QCOMPARE(folder.claims(), qint64(REMINDERS));
        QSet<QString> agent_ids;
        for (const Record& row : db.rows("SELECT ref_id FROM reminder_notifications "
                                         "WHERE claimed_by='agent'"))
            agent_ids.insert(row.text("ref_id"));
        QStringList announced;
        for (const QStringList& ids : run.announcements()) announced += ids;
        const QSet<QString> announced_set(announced.begin(), announced.end());
        // The list and the set differ in size if an id was announced twice.
        QCOMPARE(announced.size(), announced_set.size());
        QCOMPARE(announced_set, agent_ids);
        // The two sides must add up to 40, for example 25 and 15; a key won by both would make the
        // sum too large.
        QCOMPARE(qint64(app_won.size() + agent_ids.size()), qint64(REMINDERS));
        std::printf("%d rounds; the main program's side won %lld, the agent %lld\n", round,
                    qint64(app_won.size()), qint64(agent_ids.size()));
        // Without a single claim by the agent there was no race, and the checks above would prove
        // little.
        QVERIFY(!agent_ids.isEmpty());
    }

    void backups_and_restores_never_wait_on_the_agent() {
        DataFolder folder;
        Database& db = folder.create();
        const qint64 admin = folder.user;
        Service service(db);
        Backups backups(service, std::nullopt);
        const QString target = folder.dir.filePath(QStringLiteral("yedekler"));
        QDir().mkpath(target);

        // Returns the longest single backup or restore in milliseconds, not a total. Signing in,
        // adding the reminder and the pauses stay outside the timed stretches.
        auto rounds = [&](int count) {
            qint64 longest = 0;
            for (int i = 0; i < count; ++i) {
                // Something falls due every round, so the agent has a claim to write.
                folder.reminder(stamp(QDateTime::currentDateTime()));
                service._sign_in(admin);
                QElapsedTimer timer;
                timer.start();
                const QString copy = backups.create(target);
                longest = std::max(longest, timer.elapsed());
                QTest::qWait(40);
                service._sign_in(admin);
                timer.restart();
                backups.restore(copy);
                longest = std::max(longest, timer.elapsed());
                QTest::qWait(40);
            }
            return longest;
        };
        // Measured before the agent starts; it is printed for comparison and not checked.
        const qint64 alone = rounds(5);
        Run run(folder, 50);
        QVERIFY(run.start());
        QTRY_VERIFY_WITH_TIMEOUT(run.count("REMINDER_AGENT_STARTED") == 1, 10000);
        const qint64 beside = rounds(20);
        // Shows that the agent was really announcing during the rounds, so the timing means
        // something.
        QVERIFY(run.count("REMINDER_ANNOUNCED") > 0);
        QCOMPARE(run.agent.state(), QProcess::Running);
        std::printf(
            "longest backup or restore: %lld ms alone, %lld ms with the agent polling every "
            "50 ms\n",
            alone, beside);
        // A wait for the agent would show as its busy timeout (5 s) or the main program's (15 s).
        QVERIFY2(beside < 3000, qPrintable(QString::number(beside)));
    }

  private:
    QProcess tray_;
};

// The test process needs an event loop for its waits, processes and watcher but opens no Qt window
// itself, so a core application is enough.
QTEST_GUILESS_MAIN(AgentProgramsTest)
#include "test_agent_programs.moc"
