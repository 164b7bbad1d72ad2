// `ZEMBRA --backup [FOLDER]`: the command line, and the real program taking checked copies,
// also while another process keeps writing into the data file and the program's lock is held.
#include "app/backup_command.h"
#include "app/command_line.h"
#include "app/instance_lock.h"
#include "backup/validation.h"
#include "core/database.h"
#include "core/error.h"

#include <QtTest>

#include <sqlite3.h>

#include <csignal>

using namespace zembra;

namespace {

struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

Outcome run_zembra(const QStringList& arguments, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZEMBRA_BINARY), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString(), QStringLiteral("timeout")};
    }
    if (process.exitStatus() != QProcess::NormalExit) return {-1, QString(), "crashed"};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed(),
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

QString pin_hash() {
    return QStringLiteral("pbkdf2_sha256$600000$") + QString(32, u'a') + u'$' + QString(64, u'0');
}

// A data file of the program with an administrator and two customers.
void make_data_file(const QString& data_dir) {
    Database db(QDir(data_dir).filePath("cari.sqlite3"));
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

qint64 scalar(const QString& file, const QString& sql) {
    SqliteHandle handle = open_sqlite(file, SQLITE_OPEN_READONLY);
    Connection c(handle.get());
    const qint64 value = c.scalar(sql).toLongLong();
    c.clear_cache();
    return value;
}

QString text(const QString& file, const QString& sql) {
    SqliteHandle handle = open_sqlite(file, SQLITE_OPEN_READONLY);
    Connection c(handle.get());
    const QString value = c.scalar(sql).toString();
    c.clear_cache();
    return value;
}

QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

const QString SIGNED_SUM = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount ELSE -amount END), "
    "0) FROM movements WHERE deleted_at IS NULL");

// Keeps writing movements until the object goes.
class Writer {
  public:
    explicit Writer(const QString& data_file) {
        process_.start(QStringLiteral(MOVEMENT_WRITER_BINARY), {data_file});
    }
    ~Writer() { stop(); }
    bool started() {
        return process_.waitForReadyRead(30000) &&
               process_.readAllStandardOutput().contains("writing");
    }
    bool running() const { return process_.state() == QProcess::Running; }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

  private:
    QProcess process_;
};

}  // namespace

class TestBackupCommand : public QObject {
    Q_OBJECT

  private slots:
    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");  // -1: parsed
        QTest::addColumn<QString>("data_dir");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("folder");  // empty: the program's own

        const QString none;
        QTest::newRow("no backup") << QStringList{"ZEMBRA"} << -1 << "/default" << false << none;
        QTest::newRow("backup alone")
            << QStringList{"ZEMBRA", "--backup"} << -1 << "/default" << true << none;
        QTest::newRow("backup with folder") << QStringList{"ZEMBRA", "--backup", "/mnt/usb/Yedek"}
                                            << -1 << "/default" << true << "/mnt/usb/Yedek";
        QTest::newRow("data dir first")
            << QStringList{"ZEMBRA", "--data-dir", "/srv/d", "--backup", "/y"} << -1 << "/srv/d"
            << true << "/y";
        QTest::newRow("data dir last")
            << QStringList{"ZEMBRA", "--backup", "/y", "--data-dir", "/srv/d"} << -1 << "/srv/d"
            << true << "/y";
        QTest::newRow("data dir without folder")
            << QStringList{"ZEMBRA", "--backup", "--data-dir=/srv/d"} << -1 << "/srv/d" << true
            << none;
        QTest::newRow("folder with spaces") << QStringList{"ZEMBRA", "--backup", "C:/Yedek Klasörü"}
                                            << -1 << "/default" << true << "C:/Yedek Klasörü";
        QTest::newRow("two folders")
            << QStringList{"ZEMBRA", "--backup", "/a", "/b"} << 2 << none << false << none;
        QTest::newRow("folder without backup")
            << QStringList{"ZEMBRA", "/a"} << 2 << none << false << none;
        QTest::newRow("value glued to the flag")
            << QStringList{"ZEMBRA", "--backup=/a"} << 2 << none << false << none;
        QTest::newRow("data dir without value")
            << QStringList{"ZEMBRA", "--backup", "--data-dir"} << 2 << none << false << none;
        QTest::newRow("empty folder")
            << QStringList{"ZEMBRA", "--backup", ""} << 2 << none << false << none;
        QTest::newRow("help") << QStringList{"ZEMBRA", "--help"} << 0 << none << false << none;
    }

    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, data_dir);
        QFETCH(bool, backup);
        QFETCH(QString, folder);
        const auto parsed = parse_command_line(arguments, "/default");
        if (status >= 0) {
            const auto& early = std::get<EarlyExit>(parsed);
            QCOMPARE(early.status, status);
            QVERIFY(early.text.contains("--backup"));
            return;
        }
        const auto& line = std::get<CommandLine>(parsed);
        QCOMPARE(line.data_dir, data_dir);
        QCOMPARE(line.backup.has_value(), backup);
        if (backup) QCOMPARE(line.backup->folder.value_or(QString()), folder);
    }

    void help_documents_every_exit_code() {
        const Outcome help = run_zembra({"--help"});
        QCOMPARE(help.status, 0);
        const QString flat = help.output.simplified();
        for (const char* code : {"0 verified", "1 unexpected", "2 bad arguments", "3 no data file",
                                 "4 the backup could not be written", "5 the backup failed"})
            QVERIFY2(flat.contains(QLatin1String(code)), code);
    }

    // The program is "open": its lock is held and another process writes all the time.
    void backup_while_another_process_writes() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        const QString data_file = data_dir + "/cari.sqlite3";
        make_data_file(data_dir);
        InstanceLock lock(data_dir + "/application.lock");
        QVERIFY(lock.acquire());
        Writer writer(data_file);
        QVERIFY(writer.started());
        QTest::qWait(300);

        const QString target = dir.filePath("usb/Yedek");
        const Outcome outcome = run_zembra({"--data-dir", data_dir, "--backup", target});
        QVERIFY(writer.running());
        QTest::qWait(200);
        writer.stop();

        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        QCOMPARE(QFileInfo(outcome.output).absolutePath(), QFileInfo(target).absoluteFilePath());
        QVERIFY(QFileInfo(outcome.output).fileName().startsWith("KORVA_CARI_"));
        QVERIFY(outcome.output.endsWith(".backup"));
        QCOMPARE(files_in(target), QStringList{QFileInfo(outcome.output).fileName()});
        QCOMPARE(validate_backup(outcome.output), QFileInfo(outcome.output).canonicalFilePath());

        // One committed state: every pair complete, balances cancel out.
        const qint64 rounds =
            scalar(outcome.output, "SELECT COUNT(*) FROM audit WHERE action='writer'");
        QVERIFY(rounds > 0);
        QCOMPARE(scalar(outcome.output, "SELECT COUNT(*) FROM movements"), 2 * rounds);
        QCOMPARE(scalar(outcome.output, SIGNED_SUM), 0);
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

    // A chosen backup folder (the program's setting) is where the copy goes without FOLDER;
    // one on a disk that is gone is a failure, not a folder made anew.
    void chosen_backup_folder() {
        QTemporaryDir dir;
        const QString data_dir = dir.filePath("veri");
        make_data_file(data_dir);
        const QString chosen = dir.filePath("secilen");
        QVERIFY(QDir().mkpath(chosen));
        {
            Database db(data_dir + "/cari.sqlite3");
            db.transaction([&](Connection& c) {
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

        QVERIFY(QDir(chosen).removeRecursively());
        outcome = run_zembra({"--backup", "--data-dir", data_dir});
        QCOMPARE(outcome.status, backup_exit::COPY_FAILED);
        QVERIFY(outcome.errors.contains(QStringLiteral("erişilebilir değil")));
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
        QCOMPARE(QFileInfo::exists(data_dir), folder_exists);
        QVERIFY(!QFileInfo::exists(data_dir + "/cari.sqlite3"));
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
        {
            SqliteHandle handle =
                open_sqlite(data_dir + "/cari.sqlite3", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Connection c(handle.get());
            c.script("CREATE TABLE notlar(metin TEXT); INSERT INTO notlar VALUES('x');");
        }
        const QString target = dir.filePath("hedef");
        const Outcome outcome = run_zembra({"--data-dir", data_dir, "--backup", target});
        QCOMPARE(outcome.status, backup_exit::NOT_VERIFIED);
        QVERIFY(outcome.output.isEmpty());
        QVERIFY(
            outcome.errors.contains(QStringLiteral("Yedek sürümü bu uygulama ile uyumlu değil.")));
        QCOMPARE(files_in(target), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "test_backup_command.moc"
