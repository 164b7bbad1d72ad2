/*
 * Tests what happens between the command line and the sign-in dialog. Option parsing, the choice
 * of data folder, log rotation and the instance lock are called directly in the test process; the
 * rest starts the real binary on a temporary data folder. Starts that should end by themselves go
 * through a blocking helper that returns exit status and error output, while starts that should
 * stay open are held by an object that kills them when it goes out of scope. The two sides share
 * only the folder: tests poll the program's log for its data file line before they look at files,
 * modes or locks.
 */
#include "app/command_line.h"
#include "app/instance_lock.h"
#include "core/config.h"
#include "core/log.h"
#include "support/file_modes.h"

#include <QtTest>

#include <csignal>

using namespace zembra;

namespace {

// The status is the program's exit code, or -1 when it did not finish in time; the errors are its
// standard error output.
struct ProcessResult {
    int status;
    QString errors;
};

// Blocks until the program ends, so it suits only starts that are refused or fail. A copy that
// reached its sign-in dialog would use up the 30 seconds and come back as -1, which matches none
// of the expected statuses.
ProcessResult run_zembra(
    const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZEMBRA_BINARY), arguments);
    if (!process.waitForFinished(30000)) return {-1, QStringLiteral("timeout")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

QString read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A started copy of the program that waits at its sign-in dialog; killed when it goes.
class RunningZembra {
  public:
    // Returns without waiting for the program to get anywhere, so callers poll cycles_started()
    // before checking its effects. An empty folder passes no option at all, which leaves the
    // choice of folder to the environment.
    explicit RunningZembra(const QString& data_dir, const QProcessEnvironment& environment =
                                                        QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(ZEMBRA_BINARY),
                       data_dir.isEmpty() ? QStringList() : QStringList{"--data-dir", data_dir});
    }
    ~RunningZembra() { kill(); }

    bool running() const { return process_.state() == QProcess::Running; }
    void kill() {
        // Without a running process processId() is 0, and a signal sent to process 0 would reach
        // the test's own process group.
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        // Waits until the process is really gone, so that the next step meets only what it left on
        // disk. SIGKILL gives the program no chance to tidy up, which is what the tests of
        // leftover locks need.
        process_.waitForFinished(10000);
    }

  private:
    QProcess process_;
};

// A staging folder with its copy, as a restore leaves it while it works.
bool write_staged_copy(const QString& folder) {
    // Constructing the QFile touches nothing on disk; the folder is made first in the chain below,
    // and only then can the open succeed.
    QFile staged(folder + "/staged.sqlite3");
    return QDir().mkpath(folder) && staged.open(QIODevice::WriteOnly) &&
           staged.write(QByteArray(64 * 1024, 'x')) == 64 * 1024;
}

// How often a copy of the program has opened the data file of this folder.
int cycles_started(const QString& data_dir) {
    // A log that does not exist yet reads as empty and counts 0, so this can be polled from the
    // moment of the start. The log carries on over restarts: a second successful start in the same
    // folder gives 2.
    return static_cast<int>(
        read_all(data_dir + "/logs/korva.log").count(QStringLiteral("INFO Data file opened: ")));
}

// Restores an environment variable when the test ends.
class EnvironmentGuard {
  public:
    // Remembers whether the variable was set apart from its value, since set but empty and unset
    // are different states here. The name is kept as a pointer, so it must outlive the guard, as a
    // string literal does.
    explicit EnvironmentGuard(const char* name)
        : name_(name), was_set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    ~EnvironmentGuard() { was_set_ ? qputenv(name_, value_) : qunsetenv(name_); }

  private:
    const char* name_;
    bool was_set_;
    QByteArray value_;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

  private slots:
    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");  // -1: runs
        QTest::addColumn<QString>("data_dir");
        QTest::newRow("defaults") << QStringList{"ZEMBRA"} << -1 << "/default";
        QTest::newRow("data dir") << QStringList{"ZEMBRA", "--data-dir", "/tmp/x"} << -1
                                  << "/tmp/x";
        QTest::newRow("data dir with =")
            << QStringList{"ZEMBRA", "--data-dir=/tmp/y"} << -1 << "/tmp/y";
        QTest::newRow("unknown option") << QStringList{"ZEMBRA", "--bogus"} << 2 << "";
        QTest::newRow("missing value") << QStringList{"ZEMBRA", "--data-dir"} << 2 << "";
        QTest::newRow("stray argument") << QStringList{"ZEMBRA", "extra"} << 2 << "";
        QTest::newRow("help") << QStringList{"ZEMBRA", "--help"} << 0 << "";
    }
    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, data_dir);
        // The result holds either the settings to run with or an early exit. std::get throws on
        // the wrong one, so a parse that goes the other way fails the row.
        const auto parsed = parse_command_line(arguments, "/default");
        if (status < 0) {
            QCOMPARE(std::get<CommandLine>(parsed).data_dir, data_dir);
        } else {
            const auto& early = std::get<EarlyExit>(parsed);
            QCOMPARE(early.status, status);
            // Holds for errors as well as for --help: a refused command line also names the
            // program and its options.
            QVERIFY(early.text.contains("--data-dir"));
            QVERIFY(early.text.contains(config::APP_NAME));
        }
    }

    void smoke_test_option_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("evidence");  // empty: the program runs as usual
        QTest::newRow("absent") << QStringList{"ZEMBRA"} << "";
        QTest::newRow("folder") << QStringList{"ZEMBRA", "--smoke-test", "/tmp/kanit"}
                                << "/tmp/kanit";
        QTest::newRow("with a data folder")
            << QStringList{"ZEMBRA", "--data-dir", "/tmp/x", "--smoke-test=/tmp/k"} << "/tmp/k";
    }
    void smoke_test_option() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, evidence);
        const auto parsed = std::get<CommandLine>(parse_command_line(arguments, "/default"));
        // An absent option compares equal to the empty text of the table's first row.
        QCOMPARE(parsed.smoke_test.value_or(QString()), evidence);
        const auto help = std::get<EarlyExit>(parse_command_line({"ZEMBRA", "--help"}, "/d"));
        // The help text may wrap the description; its words stay in order.
        QVERIFY(help.text.simplified().contains(
            "--smoke-test <folder> Run isolated automated UI acceptance test and save evidence"));
        // The option without its folder is a usage error, not a normal start.
        QCOMPARE(std::get<EarlyExit>(parse_command_line({"ZEMBRA", "--smoke-test"}, "/d")).status,
                 2);
    }

    void data_dir_from_environment() {
        // The guards put both variables back even when a failed comparison leaves the test early.
        EnvironmentGuard korva("KORVA_DATA_DIR"), local("LOCALAPPDATA");
        qputenv("KORVA_DATA_DIR", "/srv/korva");
        qputenv("LOCALAPPDATA", "/home/u/AppData/Local");
        QCOMPARE(config::resolve_data_dir(), QStringLiteral("/srv/korva"));
        // Set but empty still counts as set: it gives the current folder and does not fall through
        // to LOCALAPPDATA, which is still set at this point.
        qputenv("KORVA_DATA_DIR", "");
        QCOMPARE(config::resolve_data_dir(), QDir::currentPath());
        qunsetenv("KORVA_DATA_DIR");
        QCOMPARE(config::resolve_data_dir(), QStringLiteral("/home/u/AppData/Local/KORVA-Cari"));
        qunsetenv("LOCALAPPDATA");
        QCOMPARE(config::resolve_data_dir(), QDir::home().filePath("KORVA-Cari"));
    }

    void log_lines_and_rotation() {
        QTemporaryDir dir;
        const QString path = dir.filePath("korva.log");
        // Files stay under 300 bytes, with two older ones kept. A line of the loop takes 52 bytes
        // in UTF-8, so five fit (260) and a sixth would not; 20 lines need four files, one more
        // than is kept, so the oldest are dropped.
        log::attach(path, 300, 2);
        for (int i = 0; i < 20; ++i)
            log::info(QStringLiteral("satır %1 çğüşöı").arg(i, 2, 10, QChar('0')));
        qWarning("qt uyarısı");
        log::failure("User action failed", std::runtime_error("boom"));
        log::detach();
        log::info("dropped after detach");

        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(QFile::exists(path + ".2"));
        QVERIFY(!QFile::exists(path + ".3"));
        for (const QString& name : {path, path + ".1", path + ".2"})
            QVERIFY(QFileInfo(name).size() < 300);
        const QString current = read_all(path);
        QVERIFY(current.contains("WARNING qt uyarısı"));
        QVERIFY(current.contains("ERROR User action failed\nTraceback: std::runtime_error: boom"));
        QVERIFY(!current.contains("dropped"));
        const QString older = read_all(path + ".2");
        // The pattern is anchored at the start of the file, so it also shows that rotation cuts
        // between lines and never inside one.
        QVERIFY(QRegularExpression(
                    "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} INFO satır \\d\\d çğüşöı\n")
                    .match(older)
                    .hasMatch());
        // The newest lines are in the current file, the older ones shifted down in order.
        QVERIFY(read_all(path + ".1").contains("satır 19"));
    }

    void lock_refuses_second_holder_and_survives_a_killed_owner() {
        QTemporaryDir dir;
        const QString path = dir.filePath("application.lock");
        {
            // Two lock objects exclude each other even within one process. The block ends before
            // the holder starts, so that both are gone and the path is free for it.
            InstanceLock first(path), second(path);
            QVERIFY(first.acquire());
            QVERIFY(!second.acquire());
        }
        QProcess holder;
        holder.start(QStringLiteral(LOCK_HOLDER_BINARY), {path});
        // The holder's first output is the sign to go on; trying the lock earlier would race with
        // its start.
        QVERIFY(holder.waitForReadyRead(10000));
        InstanceLock while_running(path);
        QVERIFY(!while_running.acquire());
        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(10000));
        // The file outlives its killed owner, so its existence alone must not count as a held
        // lock.
        QVERIFY(QFile::exists(path));
        InstanceLock after(path);
        QVERIFY(after.acquire());
    }

    void program_refuses_unknown_option() {
        const ProcessResult result = run_zembra({"--bogus"});
        QCOMPARE(result.status, 2);
        QVERIFY(result.errors.contains("--data-dir"));
    }

    void program_creates_data_folder_and_file() {
        QTemporaryDir dir;
        const QString data = dir.filePath("a/b/c");
        RunningZembra program(data);
        // The log line is written once the data file is open, so the files checked below exist by
        // then without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(data), 1, 20000);
        QVERIFY(program.running());
        QVERIFY(QFile::exists(data + "/cari.sqlite3"));
        QVERIFY(QFile::exists(data + "/application.lock"));
    }

    // The data file holds the PIN hashes: nothing the program keeps is for other accounts,
    // and what an older version left open is closed at the next start.
    void program_keeps_its_data_folder_to_its_owner() {
        // Stands before the program starts, because a child process inherits the umask of its
        // parent.
        const testing::UsualUmask umask;
        QTemporaryDir dir;
        const QString data = dir.filePath("KORVA-Cari");
        const QStringList files = {"cari.sqlite3", "cari.sqlite3-wal", "cari.sqlite3-shm",
                                   "application.lock", "logs/korva.log"};
        {
            RunningZembra program(data);
            QTRY_COMPARE_WITH_TIMEOUT(cycles_started(data), 1, 20000);
            QCOMPARE(testing::mode_of(data), 0700);
            QCOMPARE(testing::mode_of(data + "/logs"), 0700);
            // Checked while the program runs, since SQLite keeps the -wal and -shm files only
            // around an open database.
            for (const QString& file : files) QCOMPARE(testing::mode_of(data + "/" + file), 0600);
            QVERIFY(!read_all(data + "/logs/korva.log").contains("access of other accounts"));
        }
        // The first copy was killed at the end of the block above, so nothing is using the folder
        // while its modes are loosened.
        QVERIFY(testing::set_mode(data, 0755));
        QVERIFY(testing::set_mode(data + "/logs", 0755));
        const QStringList loosened = {"cari.sqlite3", "logs/korva.log"};
        for (const QString& file : loosened) QVERIFY(testing::set_mode(data + "/" + file, 0644));

        RunningZembra again(data);
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(data), 2, 20000);
        QCOMPARE(testing::mode_of(data), 0700);
        QCOMPARE(testing::mode_of(data + "/logs"), 0700);
        for (const QString& file : loosened) QCOMPARE(testing::mode_of(data + "/" + file), 0600);
        // Two folders and two files were loosened, yet one line reports them all; the first start,
        // which had nothing to close, adds none.
        QCOMPARE(read_all(data + "/logs/korva.log")
                     .count(" INFO Data folder " + data + ": access of other accounts removed"),
                 1);
    }

    void program_uses_environment_data_dir() {
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVA_DATA_DIR", dir.filePath("env"));
        RunningZembra program(QString(), environment);
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(dir.filePath("env")), 1, 20000);
        QVERIFY(QFile::exists(dir.filePath("env/cari.sqlite3")));
    }

    // The first copy waits at its sign-in dialog while a second one is turned away; once the
    // first is killed, its lock is taken over by the next start, whatever the lock's age.
    void running_copy_keeps_the_folder_and_a_killed_one_gives_it_up() {
        QTemporaryDir dir;
        RunningZembra first(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(dir.path()), 1, 20000);

        const ProcessResult second = run_zembra({"--data-dir", dir.path()});
        QCOMPARE(second.status, 1);
        QVERIFY(second.errors.contains("Bu veri klasörü için uygulama zaten açık."));
        QVERIFY(first.running());
        // Still 1: the second copy was turned away before it opened the data file.
        QCOMPARE(cycles_started(dir.path()), 1);

        first.kill();
        QVERIFY(QFile::exists(dir.filePath("application.lock")));
        RunningZembra third(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(dir.path()), 2, 20000);
        // The count rises as soon as the data file is open; the pause catches a copy that gets
        // that far and then quits.
        QTest::qWait(300);
        QVERIFY(third.running());
    }

    void second_copy_ends_with_status_one_untouched() {
        QTemporaryDir dir;
        // The test process holds the lock itself, so no other copy could have created the data
        // file whose absence is checked below.
        InstanceLock held(dir.filePath("application.lock"));
        QVERIFY(held.acquire());
        // The staging folder of a restore under way in the copy that holds the lock.
        QVERIFY(write_staged_copy(dir.filePath("restore-Ab12Cd")));
        const ProcessResult result = run_zembra({"--data-dir", dir.path()});
        QCOMPARE(result.status, 1);
        QVERIFY(result.errors.contains(
            "Bu veri klasörü için uygulama zaten açık. Açık pencereyi kullanın."));
        QVERIFY(!QFile::exists(dir.filePath("cari.sqlite3")));
        QVERIFY(QFile::exists(dir.filePath("restore-Ab12Cd/staged.sqlite3")));
    }

    // A restore killed while it staged its copy leaves a folder as large as the data file; the
    // next start that takes the lock removes it at once, however new it is, and nothing else.
    void next_start_removes_the_staging_of_a_killed_restore() {
        QTemporaryDir dir;
        // The first two names have six letters or digits after "restore-" and lie directly in the
        // data folder, so they go. The third has a longer ending with an underscore, and the
        // fourth lies one folder deeper, so both stay.
        QVERIFY(write_staged_copy(dir.filePath("restore-Ab12Cd")));
        QVERIFY(write_staged_copy(dir.filePath("restore-q9Z8x7")));
        QVERIFY(write_staged_copy(dir.filePath("restore-eski_kopya")));
        QVERIFY(write_staged_copy(dir.filePath("Yedekler/restore-Ab12Cd")));
        RunningZembra program(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(cycles_started(dir.path()), 1, 20000);
        // Not polled: the removal has to be over by the time the data file is reported open.
        QVERIFY(!QFileInfo::exists(dir.filePath("restore-Ab12Cd")));
        QVERIFY(!QFileInfo::exists(dir.filePath("restore-q9Z8x7")));
        QVERIFY(QFile::exists(dir.filePath("restore-eski_kopya/staged.sqlite3")));
        QVERIFY(QFile::exists(dir.filePath("Yedekler/restore-Ab12Cd/staged.sqlite3")));
        QVERIFY(read_all(dir.filePath("logs/korva.log"))
                    .contains("Removed a leftover of an interrupted backup or restore: " +
                              dir.filePath("restore-Ab12Cd")));
    }

    void newer_data_file_fails_start_with_log_path() {
        QTemporaryDir dir;
        // Creates a data file whose schema version is higher than the program accepts. This needs
        // the sqlite3 command line tool on the path.
        QProcess::execute("sqlite3", {dir.filePath("cari.sqlite3"), "PRAGMA user_version=9;"});
        const ProcessResult result = run_zembra({"--data-dir", dir.path()});
        QCOMPARE(result.status, 1);
        QVERIFY(
            result.errors.contains("Uygulama açılamadı: Bu veritabanı daha yeni bir uygulama "
                                   "sürümü gerektiriyor.\nGünlük: " +
                                   dir.filePath("logs/korva.log")));
        QVERIFY(read_all(dir.filePath("logs/korva.log")).contains("ERROR Startup failed"));
    }
};

// The test process needs no display of its own, only an event loop for the child processes and the
// polling.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
