/*
 * Tests the platform layer with real processes: listing them, finding their executables, starting
 * detached programs, seeing lock files held by others, and playing a sound. Small shell scripts
 * and a helper program take the place of the real partners, and temporary folders hold what they
 * write. Since these partners run on their own, the tests wait for a visible sign from them, such
 * as a line of output or a finished file, before checking. The sound tests change environment
 * variables of this process, so they restore or remove them before the checks that follow.
 */
#include "platform/platform.h"
#include "platform/process.h"

#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

using namespace zembra;

class ProcessTest : public QObject {
    Q_OBJECT

  private slots:
    void the_list_holds_this_process_with_its_executable() {
        const std::vector<platform::Process> list = platform::processes();
        const qint64 self = QCoreApplication::applicationPid();
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const platform::Process& p) { return p.pid == self; });
        QVERIFY(found != list.end());
        // Both paths are resolved first, so a symbolic link on the way to the binary does not make
        // equal files look different.
        QCOMPARE(QFileInfo(found->executable).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QCOMPARE(found->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // A list with this process alone would satisfy the checks above, so others must be present
        // too.
        QVERIFY(list.size() > 1);
    }

    void a_child_is_listed_while_it_runs_and_not_after() {
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        // A missing executable becomes an empty name, which fails the comparison with a readable
        // message.
        QCOMPARE(QFileInfo(platform::executable_of(pid).value_or(QString())).fileName(),
                 QStringLiteral("sleep"));
        const auto list = platform::processes();
        QVERIFY(std::any_of(list.begin(), list.end(), [&](const platform::Process& p) {
            return p.pid == pid && p.name == QStringLiteral("sleep");
        }));
        child.kill();
        // Waiting also collects the child's exit status. Until that happens, a killed process
        // keeps its entry in the process table.
        QVERIFY(child.waitForFinished());
        QVERIFY(!platform::executable_of(pid));
        // Process id 0 names no program and must give an empty result, not an error.
        QVERIFY(!platform::executable_of(0));
    }

    void a_detached_program_runs_in_its_folder_and_outlives_the_call() {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("stand-in.sh"));
        {
            // The inner block closes the script before it is started, because a file open for
            // writing cannot be executed on Linux.
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The output path is relative, so the file appears in the expected place only if the
            // working folder was set. The second line holds the number of arguments.
            file.write("#!/bin/sh\npwd > started.txt\necho \"$#\" >> started.txt\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(platform::start_detached(script, {}, dir.path()));
        const QString started = dir.filePath(QStringLiteral("started.txt"));
        // Returns an empty list while the file does not exist yet, so it can be polled.
        auto lines = [&] {
            QFile file(started);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n')
                                                  : QStringList();
        };
        // The finished text is the folder, a newline, 0 and a newline, which splits into three
        // pieces with the last one empty. Fewer pieces mean that the script has not written its
        // second line completely.
        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= 3, 10000);
        QCOMPARE(QFileInfo(lines()[0]).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        QCOMPARE(lines()[1], QStringLiteral("0"));
        // A program that cannot be started has to be reported to the caller, although it would
        // have run detached.
        QVERIFY(!platform::start_detached(dir.filePath(QStringLiteral("missing")), {}, dir.path()));
    }

    void a_lock_is_seen_only_while_its_owner_holds_it() {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("application.lock"));
        // With no lock file at all, nobody holds the lock.
        QVERIFY(!platform::lock_file_held(lock));
        QProcess holder;
        holder.start(QStringLiteral(LOCK_HOLDER_BINARY), {lock});
        // The holder prints its line once it has the lock; checking earlier would race with its
        // start.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        QVERIFY(platform::lock_file_held(lock));
        QVERIFY(platform::lock_file_held(lock));  // looking took nothing away
        // Killed outright, the holder has no chance to remove its lock file, which leaves exactly
        // the stale file wanted below.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        // The dead owner's file is still there, but nobody holds it.
        QVERIFY(QFileInfo::exists(lock));
        QVERIFY(!platform::lock_file_held(lock));
    }

    void the_application_id_is_left_to_the_desktop() {
        // There is no result to compare, so this shows only that the call returns.
        platform::set_application_id(QStringLiteral("KORVA.Cari.Desktop"));
    }

    void the_sound_call_is_recorded_for_tests() {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("sound.txt"));
        qputenv("ZEMBRA_TEST_SOUND_RECORD", record.toLocal8Bit());
        // With the record variable set, the call succeeds for a path that need not exist and
        // writes that path as one line.
        QVERIFY(platform::play_sound_async(QStringLiteral("/x/reminder-notification.wav")));
        // Removed again, since the sound test after this one runs in the same process and needs
        // the ordinary route.
        qunsetenv("ZEMBRA_TEST_SOUND_RECORD");
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("/x/reminder-notification.wav\n"));
    }

    // Why nothing could be played, told apart by what the session offers: a sound server's
    // socket in the runtime folder, and a player on the search path.
    void a_sound_that_cannot_be_played_says_why_data() {
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("reason");
        // Only where no ALSA device is visible can "no sound system" be told.
        if (QDir(QStringLiteral("/dev/snd"))
                .entryList({QStringLiteral("pcmC*D*p")}, QDir::System)
                .isEmpty())
            QTest::newRow("no server, no device")
                << QString() << QString() << false << QStringLiteral("ses sunucusu");
        // A server without its player must be refused with the name of the program to install,
        // which differs between the two servers.
        QTest::newRow("PulseAudio without paplay")
            << QStringLiteral("pulse/native") << QString() << false
            << QStringLiteral("paplay programı kurulu değil");
        QTest::newRow("PipeWire without pw-play")
            << QStringLiteral("pipewire-0") << QString() << false
            << QStringLiteral("pw-play programı kurulu değil");
        QTest::newRow("PipeWire with pw-play")
            << QStringLiteral("pipewire-0") << QStringLiteral("pw-play") << true << QString();
    }
    void a_sound_that_cannot_be_played_says_why() {
        QFETCH(QString, socket);
        QFETCH(QString, player);
        QFETCH(bool, started);
        QFETCH(QString, reason);
        QTemporaryDir runtime;
        QTemporaryDir bin;
        if (!socket.isEmpty()) {
            // For pulse/native this makes the folder pulse; for pipewire-0 the path is "." and
            // nothing new is needed.
            QVERIFY(QDir(runtime.path()).mkpath(QFileInfo(socket).path()));
            QFile file(runtime.filePath(socket));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (!player.isEmpty()) {
            QFile file(bin.filePath(player));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray saved_path = qgetenv("PATH");
        const QByteArray saved_runtime = qgetenv("XDG_RUNTIME_DIR");
        // PATH holds only the temporary folder, so a player installed on the machine cannot be
        // found and change the outcome.
        qputenv("PATH", bin.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QString why;
        // The answer and the reason are kept until the environment is back, because a failing
        // check leaves the function at once.
        const bool played =
            platform::play_sound_async(QStringLiteral("/x/reminder-notification.wav"), &why);
        qputenv("PATH", saved_path);
        qputenv("XDG_RUNTIME_DIR", saved_runtime);
        QCOMPARE(played, started);
        // A started sound must leave the reason empty; otherwise it has to contain the expected
        // words, and the actual text is shown on failure.
        QVERIFY2(reason.isEmpty() ? why.isEmpty() : why.contains(reason), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "test_process.moc"
