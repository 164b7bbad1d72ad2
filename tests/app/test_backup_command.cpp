// `ZEMBRA --backup [FOLDER]`: the command line, and the real program taking checked copies,
// also while another process keeps writing into the data file and the program's lock is held.
#include "app/backup_command.h"
#include "app/command_line.h"
#include "app/instance_lock.h"
#include "backup/backup.h"
#include "backup/validation.h"
#include "core/database.h"
#include "core/error.h"

#include <QtTest>

#include <sqlite3.h>

#include <csignal>

using namespace zembra;

namespace {

// The result of one run of the program. A status of -1 means there was no exit code to read,
// because the run hit the time limit, could not start or crashed; `errors` then holds a short word
// instead of the program's own text.
struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// Runs the real program to its end and collects what it wrote. The trimming takes off the final
// line break, so on success `output` is just the path of the new copy and can go straight into
// QFileInfo or a comparison.
Outcome run_zembra(const QStringList& arguments, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZEMBRA_BINARY), arguments);
    // False after two minutes, and also when the program could not be started; both come back as
    // "timeout". The kill and second wait keep a QProcess from being destroyed while its child
    // still runs.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString(), QStringLiteral("timeout")};
    }
    // The exit code means something only after a normal exit, so a crash must not be read as a
    // status of 0.
    if (process.exitStatus() != QProcess::NormalExit) return {-1, QString(), "crashed"};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed(),
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

// A string in the form of a salted PBKDF2 hash, four fields parted by "$". It is put together, not
// calculated, so no test pays for 600000 rounds.
QString pin_hash() {
    return QStringLiteral("pbkdf2_sha256$600000$") + QString(32, u'a') + u'$' + QString(64, u'0');
}

// A data file of the program with an administrator and two customers.
void make_data_file(const QString& data_dir) {
    Database db(QDir(data_dir).filePath("cari.sqlite3"));
    // The user and both customers are what the movement writer looks for: it books under the
    // lowest user id and gives up with status 3 unless it finds two customers.
    db.transaction([&](Connection& c) {
        c.insert(
            "INSERT INTO users(username, password, role, active, created_at, "
            "credential_kind) VALUES('yonetici', ?, 'admin', 1, '2024-01-01T00:00:00', "
            "'pin')",
            {pin_hash()});
        for (const char* code : {"C1", "C2"})
            c.insert(
                "INSERT INTO customers(code, title, created_at, company_id) "
                "VALUES(?, ?, '2024-01-01T00:00:00', 1)",
                {QString::fromLatin1(code), QStringLiteral("Müşteri ") + code});
    });
}

// A SQLite file that is no data file of this program: it copies fine but fails validation.
void make_foreign_sqlite_file(const QString& data_dir) {
    // SQLite creates a missing file but not a missing folder, so the caller must have made
    // `data_dir` first.
    SqliteHandle handle =
        open_sqlite(data_dir + "/cari.sqlite3", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The connection borrows the handle, so it is declared after it and goes before it.
    Connection c(handle.get());
    c.script("CREATE TABLE notlar(metin TEXT); INSERT INTO notlar VALUES('x');");
}

// Reads one number through a connection of its own, opened and closed for each question, so no
// check holds the file open afterwards.
qint64 scalar(const QString& file, const QString& sql) {
    // Read-only opening fails on a missing file; with the create flag, a check on a copy that was
    // never written would make an empty database instead.
    SqliteHandle handle = open_sqlite(file, SQLITE_OPEN_READONLY);
    Connection c(handle.get());
    const qint64 value = c.scalar(sql).toLongLong();
    c.clear_cache();
    return value;
}

// The same for text. A setting that has no row comes back as an empty string, which the checks on
// "last_backup" and "backup_warning" rely on.
QString text(const QString& file, const QString& sql) {
    SqliteHandle handle = open_sqlite(file, SQLITE_OPEN_READONLY);
    Connection c(handle.get());
    const QString value = c.scalar(sql).toString();
    c.clear_cache();
    return value;
}

// Names of the files only. Folders are left out, and so are dot files, which QDir lists only when
// asked for hidden entries.
QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Debits count as plus and the rest as minus. The writer's first round books 101 for one customer
// and 101 against the other, which gives 0. An empty table also gives 0, through COALESCE, so a
// test must check separately that there are movements.
const QString SIGNED_SUM = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount ELSE -amount END), "
    "0) FROM movements WHERE deleted_at IS NULL");

// Keeps writing movements until the object goes.
class Writer {
  public:
    // Only starts the process and does not wait for it; call started() before relying on anything
    // being written.
    explicit Writer(const QString& data_file) {
        process_.start(QStringLiteral(MOVEMENT_WRITER_BINARY), {data_file});
    }
    ~Writer() { stop(); }
    // Waits up to 30 seconds for the first output. The writer prints "writing" after its first
    // commit, so true means that at least one complete round is in the file. The call consumes
    // that output and the word comes only once, so ask once.
    bool started() {
        return process_.waitForReadyRead(30000) &&
               process_.readAllStandardOutput().contains("writing");
    }
    bool running() const { return process_.state() == QProcess::Running; }
    void stop() {
        // Makes a second call harmless, such as the destructor's after an explicit stop(). It also
        // matters for the kill below: a process that is not running has the id 0, and kill(0)
        // would signal the whole process group, this test included.
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        // Waits until the process is really gone, so that nothing writes to the data file any more
        // when stop() returns.
        process_.waitForFinished(10000);
    }

  private:
    QProcess process_;
};

// A copy's name written at noon of day `day` of January 2024.
QString copy_name(int day) {
    // Day 5 gives "KORVA_CARI_2024-01-05_120000_000000.backup". The padding to two digits makes
    // the order by name the same as the order by day.
    return QStringLiteral("KORVA_CARI_2024-01-%1_120000_000000.backup")
        .arg(day, 2, 10, QChar(u'0'));
}

// Both ends are included: 1 and 3 give three names, oldest first.
QStringList copy_names(int first, int last) {
    QStringList names;
    for (int day = first; day <= last; ++day) names.append(copy_name(day));
    return names;
}

// Makes the entries of `folder`: "name" a file, "link:name" a symbolic link to a file in
// `elsewhere`, "dir:name" a folder. Each file's modification time runs against its place in
// the list, so that an order by time of change would be the reverse of the order by name.
bool make_entries(const QString& folder, const QString& elsewhere, const QStringList& entries) {
    // Both folders are made even for an empty list, so entries_of() can be asked about either one
    // afterwards.
    if (!QDir().mkpath(folder) || !QDir().mkpath(elsewhere)) return false;
    const QDateTime base(QDate(2023, 6, 1), QTime(12, 0));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QString entry = entries[index];
        // Takes what follows the last colon, or the whole entry when there is none. A name must
        // therefore contain no colon itself.
        const QString name = entry.section(u':', -1);
        if (entry.startsWith("dir:")) {
            if (!QDir(folder).mkdir(name)) return false;
            continue;
        }
        const bool link = entry.startsWith("link:");
        // For a link the real file goes into `elsewhere` and the link of the same name into
        // `folder`, so a deletion that followed the link would show up there.
        QFile file(QDir(link ? elsewhere : folder).filePath(name));
        // 200 letters are no database. The old "copies" in these tests are copies by name alone,
        // so their content cannot be what gets them counted.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(200, 'x')) != 200)
            return false;
        if (!file.setFileTime(base.addDays(-index), QFileDevice::FileModificationTime))
            return false;
        file.close();
        if (link && !QFile::link(file.fileName(), QDir(folder).filePath(name))) return false;
    }
    return true;
}

// Every entry of a folder, symbolic links and folders included, in the form of make_entries.
QStringList entries_of(const QString& folder) {
    QStringList entries;
    // QDir::System is needed to list links whose target is gone; without it a broken link would
    // vanish from the comparison.
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The link question comes first because isDir() follows links and would call a link to a
        // folder a folder.
        const QString prefix = entry.isSymLink() ? "link:" : entry.isDir() ? "dir:" : "";
        entries.append(prefix + entry.fileName());
    }
    // Sorted with the prefixes on, so a list to compare with must be sorted in the same form.
    entries.sort();
    return entries;
}

}  // namespace

// Each slot is one test, and a slot ending in "_data" supplies the rows for the slot it is named
// after. Only command_line() calls the parser directly; the other tests start the real program in
// a temporary folder or for its help text, and judge it by exit status, output and the files it
// leaves.
class TestBackupCommand : public QObject {
    Q_OBJECT

  private slots:
    // Rows with a status of 0 or more end early, and only their status and text are checked; their
    // remaining columns are fillers.
    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");  // -1: parsed
        QTest::addColumn<QString>("data_dir");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("folder");  // empty: the program's own
        QTest::addColumn<int>("keep");

        // Stands for "no FOLDER given" in the parsed rows and is a mere filler in the others.
        const QString none;
        const int standard = MAX_AUTO_DB_BACKUPS;
        QTest::newRow("no backup")
            << QStringList{"ZEMBRA"} << -1 << "/default" << false << none << standard;
        QTest::newRow("backup alone")
            << QStringList{"ZEMBRA", "--backup"} << -1 << "/default" << true << none << standard;
        QTest::newRow("backup with folder")
            << QStringList{"ZEMBRA", "--backup", "/mnt/usb/Yedek"} << -1 << "/default" << true
            << "/mnt/usb/Yedek" << standard;
        QTest::newRow("data dir first")
            << QStringList{"ZEMBRA", "--data-dir", "/srv/d", "--backup", "/y"} << -1 << "/srv/d"
            << true << "/y" << standard;
        // The folder must be recognised wherever the other option stands, before it as here or
        // after it as in the row above.
        QTest::newRow("data dir last")
            << QStringList{"ZEMBRA", "--backup", "/y", "--data-dir", "/srv/d"} << -1 << "/srv/d"
            << true << "/y" << standard;
        // The option after `--backup` must not be swallowed as its folder.
        QTest::newRow("data dir without folder")
            << QStringList{"ZEMBRA", "--backup", "--data-dir=/srv/d"} << -1 << "/srv/d" << true
            << none << standard;
        QTest::newRow("folder with spaces")
            << QStringList{"ZEMBRA", "--backup", "C:/Yedek Klasörü"} << -1 << "/default" << true
            << "C:/Yedek Klasörü" << standard;
        QTest::newRow("two folders") << QStringList{"ZEMBRA", "--backup", "/a", "/b"} << 2 << none
                                     << false << none << standard;
        QTest::newRow("folder without backup")
            << QStringList{"ZEMBRA", "/a"} << 2 << none << false << none << standard;
        // `--data-dir` takes a value after "=", but `--backup` is a plain flag with the folder as
        // a separate argument, so the glued form is refused.
        QTest::newRow("value glued to the flag")
            << QStringList{"ZEMBRA", "--backup=/a"} << 2 << none << false << none << standard;
        QTest::newRow("data dir without value") << QStringList{"ZEMBRA", "--backup", "--data-dir"}
                                                << 2 << none << false << none << standard;
        // An empty argument is not the same as none: it is an error and does not fall back to the
        // program's own folder.
        QTest::newRow("empty folder")
            << QStringList{"ZEMBRA", "--backup", ""} << 2 << none << false << none << standard;
        QTest::newRow("help") << QStringList{"ZEMBRA", "--help"} << 0 << none << false << none
                              << standard;
        QTest::newRow("keep") << QStringList{"ZEMBRA", "--backup", "/y", "--keep", "3"} << -1
                              << "/default" << true << "/y" << 3;
        QTest::newRow("keep glued, before the flag")
            << QStringList{"ZEMBRA", "--keep=7", "--backup"} << -1 << "/default" << true << none
            << 7;
        QTest::newRow("keep one") << QStringList{"ZEMBRA", "--backup", "--keep", "1"} << -1
                                  << "/default" << true << none << 1;
        // Leading zeros are allowed and the number stays decimal.
        QTest::newRow("keep with leading zeros")
            << QStringList{"ZEMBRA", "--backup", "--keep", "007"} << -1 << "/default" << true
            << none << 7;
        // Only plain ASCII digits that make a number from 1 up are accepted. The list tries zero,
        // signs, words, fractions, spaces, an exponent, a number beyond 32 bits and an
        // Arabic-Indic three, which Unicode also counts as a digit.
        for (const char* bad :
             {"0", "-1", "-0", "+3", "drei", "3.5", "3 ", " 3", "", "1e3", "99999999999", "٣"})
            QTest::addRow("keep '%s'", bad)
                << QStringList{"ZEMBRA", "--backup", "--keep", QString::fromUtf8(bad)} << 2 << none
                << false << none << 0;
        QTest::newRow("keep without value")
            << QStringList{"ZEMBRA", "--backup", "--keep"} << 2 << none << false << none << 0;
        // A count without a backup is an error and is not silently ignored.
        QTest::newRow("keep without backup")
            << QStringList{"ZEMBRA", "--keep", "3"} << 2 << none << false << none << 0;
    }

    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, data_dir);
        QFETCH(bool, backup);
        QFETCH(QString, folder);
        QFETCH(int, keep);
        // The default data folder is passed in, so the parsed result does not depend on the
        // machine's own folders.
        const auto parsed = parse_command_line(arguments, "/default");
        if (status >= 0) {
            // std::get throws when the variant holds the other alternative, so a line that was
            // wrongly accepted fails the test here.
            const auto& early = std::get<EarlyExit>(parsed);
            QCOMPARE(early.status, status);
            // Errors and help alike must show the user how the option is written.
            QVERIFY(early.text.contains("--backup"));
            return;
        }
        const auto& line = std::get<CommandLine>(parsed);
        QCOMPARE(line.data_dir, data_dir);
        QCOMPARE(line.backup.has_value(), backup);
        // Without a backup the optional is empty and must not be dereferenced below.
        if (!backup) return;
        QCOMPARE(line.backup->folder.value_or(QString()), folder);
        QCOMPARE(line.backup->keep, keep);
    }

    void help_documents_every_exit_code() {
        const Outcome help = run_zembra({"--help"});
        QCOMPARE(help.status, 0);
        // Joins wrapped lines and runs of spaces, so the phrases are found however the help text
        // is laid out.
        const QString flat = help.output.simplified();
        for (const char* code : {"0 verified", "1 unexpected", "2 bad arguments", "3 no data file",
                                 "4 the backup could not be written", "5 the backup failed"})
            QVERIFY2(flat.contains(QLatin1String(code)), code);
        QVERIFY(flat.contains(QStringLiteral("--keep <N>")));
        // Built from the constant, so the help must follow when the limit changes.
        QVERIFY(flat.contains(QStringLiteral("default %1").arg(MAX_AUTO_DB_BACKUPS)));
    }

    // The program is "open": its lock is held and another process writes all the time.
    void backup_while_another_process_writes() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        const QString data_file = data_dir + "/cari.sqlite3";
        make_data_file(data_dir);
        // This test process holds the lock, as an open program would; the backup has to succeed
        // all the same.
        InstanceLock lock(data_dir + "/application.lock");
        QVERIFY(lock.acquire());
        Writer writer(data_file);
        QVERIFY(writer.started());
        // Gives the writer time for more rounds, so the copy is taken in the middle of steady
        // writing.
        QTest::qWait(300);

        const QString target = dir.filePath("usb/Yedek");
        const Outcome outcome = run_zembra({"--data-dir", data_dir, "--backup", target});
        // If the writer had died during the backup, the run would prove nothing about copying
        // under load.
        QVERIFY(writer.running());
        // Lets the writer commit beyond the copied state, which the later comparison of round
        // counts needs.
        QTest::qWait(200);
        // Stopped before the checks so that the data file stands still while it is read.
        writer.stop();

        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(QFileInfo(outcome.output).absolutePath(), QFileInfo(target).absoluteFilePath());
        QVERIFY(QFileInfo(outcome.output).fileName().startsWith("KORVA_CARI_"));
        QVERIFY(outcome.output.endsWith(".backup"));
        // Exactly one file: no temporary or side file may stay beside the copy.
        QCOMPARE(files_in(target), QStringList{QFileInfo(outcome.output).fileName()});
        QCOMPARE(validate_backup(outcome.output), QFileInfo(outcome.output).canonicalFilePath());

        // One committed state: every pair complete, balances cancel out.
        const qint64 rounds =
            scalar(outcome.output, "SELECT COUNT(*) FROM audit WHERE action='writer'");
        // Guards the checks that follow, since an empty copy would pass those on the movement
        // count and the sum with zeros.
        QVERIFY(rounds > 0);
        QCOMPARE(scalar(outcome.output, "SELECT COUNT(*) FROM movements"), 2 * rounds);
        QCOMPARE(scalar(outcome.output, SIGNED_SUM), 0);
        // Rounds are numbered from 1, so the highest number equals the count only if none is
        // missing: rounds 1 to 250 give 250 for both. The cast is needed because the number is
        // stored as text, where "99" sorts after "100".
        QCOMPARE(scalar(outcome.output,
                        "SELECT MAX(CAST(detail AS INTEGER)) FROM audit "
                        "WHERE action='writer'"),
                 rounds);
        // The writer went on after the copy was taken.
        QVERIFY(scalar(data_file, "SELECT COUNT(*) FROM audit WHERE action='writer'") > rounds);
        // The data file notes the verified copy as the program notes its own.
        QCOMPARE(text(data_file, "SELECT value FROM settings WHERE key='last_backup_file'"),
                 outcome.output);
        QVERIFY(!text(data_file, "SELECT value FROM settings WHERE key='last_backup'").isEmpty());
        // Noted once and without a user, as nobody is signed in on the command line.
        QCOMPARE(scalar(data_file,
                        "SELECT COUNT(*) FROM audit WHERE action='Yedek oluşturuldu' "
                        "AND user_id IS NULL"),
                 1);
    }

    // KORVA_DATA_DIR chooses the data folder; without FOLDER the program's own backup folder.
    void default_folder_from_environment() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("ortam");
        make_data_file(data_dir);
        // A changed copy of the environment goes to the child; the test's own environment stays as
        // it is for the other tests.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVA_DATA_DIR", data_dir);
        const Outcome outcome = run_zembra({"--backup"}, environment);
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(QFileInfo(outcome.output).absolutePath(), data_dir + "/Yedekler");
        QVERIFY(QFileInfo(outcome.output).isFile());
        // Neither the log nor the lock of the program.
        QVERIFY(!QFileInfo::exists(data_dir + "/logs"));
        QVERIFY(!QFileInfo::exists(data_dir + "/application.lock"));
    }

    // An installed copy of the program, without FOLDER and without a chosen folder, writes where
    // the program itself would: beside a user's own installation, but never into the folder of
    // the system package, which the package manager replaces on update and removes on purge.
    void default_folder_of_an_installed_copy_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("beside_the_program");
        QTest::newRow("user's installation") << QByteArray("packaged") << true;
        QTest::newRow("system package") << QByteArray("system") << false;
    }
    void default_folder_of_an_installed_copy() {
        QFETCH(QByteArray, kind);
        QFETCH(bool, beside_the_program);
        QTemporaryDir dir;
        const QString program = dir.filePath("program");
        QVERIFY(QDir().mkpath(program));
        const QString copy = program + "/ZEMBRA";
        // The program is copied so that its folder can hold a marker of its own without touching
        // the build folder.
        QVERIFY(QFile::copy(QStringLiteral(ZEMBRA_BINARY), copy));
        QVERIFY(
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile marker(program + "/zembra-install.ini");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The marker beside the program tells it how it was installed; the rows differ in this
        // value alone.
        marker.write("[Installation]\nKind=" + kind + "\n");
        marker.close();
        // Kept apart from the program's folder so that the two possible places for the copy can be
        // told from each other.
        const QString data_dir = dir.filePath("veri");
        make_data_file(data_dir);

        QProcess process;
        // Started by hand because run_zembra() always uses the built program, not this copy.
        process.start(copy, {"--data-dir", data_dir, "--backup"});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QString written = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        QCOMPARE(QFileInfo(written).absolutePath(),
                 (beside_the_program ? program : data_dir) + "/Yedekler");
        // For the system package the folder must not even be created, not just stay unused.
        QCOMPARE(QFileInfo::exists(program + "/Yedekler"), beside_the_program);
    }

    // A chosen backup folder (the program's setting) is where the copy goes without FOLDER;
    // one on a disk that is gone is a failure, not a folder made anew.
    void chosen_backup_folder() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        make_data_file(data_dir);
        const QString chosen = dir.filePath("secilen");
        QVERIFY(QDir().mkpath(chosen));
        {
            // The block ends the test's own use of the database before the program is started.
            Database db(data_dir + "/cari.sqlite3");
            db.transaction([&](Connection& c) {
                // The old warning is planted together with the folder: a backup that succeeds must
                // clear it.
                c.exec(
                    "INSERT INTO settings(key, value) VALUES('backup_dir', ?), "
                    "('backup_warning', 'eski uyarı')",
                    {chosen});
            });
        }
        Outcome outcome = run_zembra({"--backup", "--data-dir", data_dir});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(QFileInfo(outcome.output).absolutePath(), chosen);
        QCOMPARE(text(data_dir + "/cari.sqlite3",
                      "SELECT value FROM settings WHERE key='backup_warning'"),
                 QString());

        // Stands for the disk that is gone. The setting still names the folder, so the second run
        // must fail.
        QVERIFY(QDir(chosen).removeRecursively());
        outcome = run_zembra({"--backup", "--data-dir", data_dir});
        QCOMPARE(outcome.status, backup_exit::COPY_FAILED);
        QVERIFY(outcome.errors.contains(QStringLiteral("erişilebilir değil")));
        // Unlike a FOLDER given on the command line, which is created when missing, a folder from
        // the settings is not.
        QVERIFY(!QFileInfo::exists(chosen));
    }

    void missing_data_file_data() {
        QTest::addColumn<bool>("folder_exists");
        QTest::newRow("no data folder") << false;
        QTest::newRow("empty data folder") << true;
    }

    void missing_data_file() {
        QFETCH(bool, folder_exists);
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("yok");
        if (folder_exists) QVERIFY(QDir().mkpath(data_dir));
        const Outcome outcome =
            run_zembra({"--data-dir", data_dir, "--backup", dir.filePath("hedef")});
        QCOMPARE(outcome.status, backup_exit::NO_DATA_FILE);
        QVERIFY(outcome.output.isEmpty());
        QVERIFY(outcome.errors.startsWith(QStringLiteral("Veri dosyası bulunamadı: ")));
        // The data folder must be as before: not created when it was missing and still there when
        // it was empty.
        QCOMPARE(QFileInfo::exists(data_dir), folder_exists);
        QVERIFY(!QFileInfo::exists(data_dir + "/cari.sqlite3"));
        // The target is not made either, so a run without a data file leaves no trace.
        QVERIFY(!QFileInfo::exists(dir.filePath("hedef")));
    }

    // A regular file stands where the folder should be: nothing can be written there.
    void unwritable_folder() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        make_data_file(data_dir);
        QFile blocker(dir.filePath("dosya"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Count and highest id in one text, such as "3/3". A row both added and removed could
        // leave the count alone but would show in the id. COALESCE keeps an empty table from
        // turning the whole text into NULL.
        const QString before = text(data_dir + "/cari.sqlite3",
                                    "SELECT COUNT(*) || '/' || COALESCE(MAX(id), 0) FROM audit");
        const Outcome outcome =
            run_zembra({"--data-dir", data_dir, "--backup", dir.filePath("dosya/Yedek")});
        QCOMPARE(outcome.status, backup_exit::COPY_FAILED);
        QVERIFY(outcome.output.isEmpty());
        QVERIFY(outcome.errors.startsWith(QStringLiteral("Yedek klasörü oluşturulamadı: ")));
        QCOMPARE(text(data_dir + "/cari.sqlite3",
                      "SELECT COUNT(*) || '/' || COALESCE(MAX(id), 0) FROM audit"),
                 before);
        // A failed backup must not be noted as the last one.
        QVERIFY(
            text(data_dir + "/cari.sqlite3", "SELECT value FROM settings WHERE key='last_backup'")
                .isEmpty());
    }

    // A SQLite file that is no data file of this program copies fine but fails validation:
    // nothing is left behind under any name.
    void copy_that_fails_validation() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        QVERIFY(QDir().mkpath(data_dir));
        make_foreign_sqlite_file(data_dir);
        const QString target = dir.filePath("hedef");
        const Outcome outcome = run_zembra({"--data-dir", data_dir, "--backup", target});
        QCOMPARE(outcome.status, backup_exit::NOT_VERIFIED);
        QVERIFY(outcome.output.isEmpty());
        QVERIFY(
            outcome.errors.contains(QStringLiteral("Yedek sürümü bu uygulama ile uyumlu değil.")));
        // The target folder may have been made, but it has to be empty.
        QCOMPARE(files_in(target), QStringList());
    }

    void keeps_the_newest_copies_data() {
        QTest::addColumn<QStringList>("keep");  // the option's arguments
        QTest::addColumn<bool>("valid");        // the data file passes validation
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("after");  // besides the new copy when one was written

        // Near misses of a copy's name, most of them off in one place: another prefix, lower case,
        // a digit too few or too many, or something added before or after. None may be counted or
        // deleted.
        const QStringList others{"KORVA_CARI_OTOMATIK_2024-01-01_120000_000000.backup",
                                 "KORVA_CARI_YEREL_2024-01-01_120000_000000.backup",
                                 "PRE_IMPORT_2024-01-01_120000_000000.backup",
                                 "korva_cari_2024-01-01_120000_000000.backup",
                                 "KORVA_CARI_2024-01-01_12000_000000.backup",
                                 "KORVA_CARI_2024-01-01_120000_0000000.backup",
                                 "KORVA_CARI_2024-1-01_120000_000000.backup",
                                 "KORVA_CARI_2024-01-01_120000_000000.backup.txt",
                                 "KORVA_CARI_2024-01-01_120000_000000.backup-wal",
                                 "Kopya KORVA_CARI_2024-01-01_120000_000000.backup",
                                 "notlar.txt"};
        QTest::newRow("fewer than kept")
            << QStringList{"--keep", "5"} << true << copy_names(1, 3) << 0 << copy_names(1, 3);
        QTest::newRow("as many as kept")
            << QStringList{"--keep", "4"} << true << copy_names(1, 3) << 0 << copy_names(1, 3);
        // The new copy takes one of the three places, so of days 1 to 5 only 4 and 5 stay.
        QTest::newRow("oldest by the time in the name")
            << QStringList{"--keep", "3"} << true << copy_names(1, 5) << 0 << copy_names(4, 5);
        // The new copy takes one place, so the limit less one of the old copies stay. With a limit
        // of 10 the first to stay would be 31 - 10 + 2 = 23, and 23 to 31 are nine.
        QTest::newRow("default as many as the automatic ones")
            << QStringList{} << true << copy_names(1, 31) << 0
            << copy_names(31 - MAX_AUTO_DB_BACKUPS + 2, 31);
        QTest::newRow("other names stay")
            << QStringList{"--keep", "1"} << true << (others + copy_names(1, 2)) << 0 << others;
        // Only days 2 and 3 are real copies. With the new one they make three, so day 2 goes. If
        // the link of day 5 counted, day 3 would go as well.
        QTest::newRow("links and folders neither count nor go")
            << QStringList{"--keep", "2"} << true
            << QStringList{"link:" + copy_name(1), copy_name(2), copy_name(3),
                           "link:" + copy_name(5), "dir:" + copy_name(6)}
            << 0
            << QStringList{"link:" + copy_name(1), copy_name(3), "link:" + copy_name(5),
                           "dir:" + copy_name(6)};
        // A clock that was once wrong left a name from the future: the new copy stays anyway.
        const QString future = "KORVA_CARI_2099-12-31_235959_999999.backup";
        // By name the future copy is the newest and would take the only place, yet it is the one
        // to go.
        QTest::newRow("the new copy always stays")
            << QStringList{"--keep", "1"} << true << QStringList{future, copy_name(1)} << 0
            << QStringList{};
        // With two places the future copy and the new one fill both, and day 1 goes.
        QTest::newRow("a future name counts as new")
            << QStringList{"--keep", "2"} << true << QStringList{future, copy_name(1)} << 0
            << QStringList{future};
        // Deleting comes only after a verified copy; otherwise a failed run could cost the user
        // the last good one.
        QTest::newRow("nothing goes when the copy fails validation")
            << QStringList{"--keep", "1"} << false << copy_names(1, 2)
            << int(backup_exit::NOT_VERIFIED) << copy_names(1, 2);
        QTest::newRow("a bad count writes and deletes nothing")
            << QStringList{"--keep", "0"} << true << copy_names(1, 2)
            << int(backup_exit::BAD_ARGUMENTS) << copy_names(1, 2);
    }

    void keeps_the_newest_copies() {
        QFETCH(QStringList, keep);
        QFETCH(bool, valid);
        QFETCH(QStringList, before);
        QFETCH(int, status);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        if (valid) {
            make_data_file(data_dir);
        } else {
            QVERIFY(QDir().mkpath(data_dir));
            make_foreign_sqlite_file(data_dir);
        }
        const QString target = dir.filePath("usb/Yedek");
        const QString elsewhere = dir.filePath("baska");
        QVERIFY(make_entries(target, elsewhere, before));
        // Taken before the run, to compare with afterwards.
        const QStringList outside = entries_of(elsewhere);

        const Outcome outcome =
            run_zembra(QStringList{"--data-dir", data_dir, "--backup", target} + keep);
        QVERIFY2(outcome.status == status, qPrintable(outcome.errors));
        QStringList expected = after;
        if (status == 0) {
            QCOMPARE(QFileInfo(outcome.output).absolutePath(),
                     QFileInfo(target).absoluteFilePath());
            // The new copy's name holds the time of the run and is not known beforehand, so it is
            // taken from the output.
            expected.append(QFileInfo(outcome.output).fileName());
        } else {
            QVERIFY(outcome.output.isEmpty());
        }
        // The new name was put at the end, and entries_of() returns its list sorted.
        expected.sort();
        QCOMPARE(entries_of(target), expected);
        // What links point to is never touched.
        QCOMPARE(entries_of(elsewhere), outside);
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestBackupCommand)
#include "test_backup_command.moc"
