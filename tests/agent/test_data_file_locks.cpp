// The main program and the tray program as the real programs on one data folder, under a
// virtual X screen. While the main program works on the data file, the other program's
// short connections must never find it unused: were the main program's locks lost (for
// example by a start-up check closing a descriptor of the file), the last of them would
// checkpoint and delete the write-ahead log under the main program, whose later writes would
// then go into a deleted file. Run through xvfb-run.
#include "core/database.h"
#include "core/service.h"
#include "tests/agent/x_input.h"

#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>

#include <optional>

using namespace zembra;

namespace {

const QString AGENT = QStringLiteral(AGENT_BINARY);
const QString MAIN = QStringLiteral(ZEMBRA_BINARY);

QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The sign-in window of the main program on the screen: its largest window.
std::optional<QRect> main_window_on_screen() {
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(5000)) return std::nullopt;
    static const QRegularExpression window(
        QStringLiteral("\\(\"ZEMBRA\" \"[^\"]*\"\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    std::optional<QRect> largest;
    for (const QRegularExpressionMatch& match :
         window.globalMatch(QString::fromUtf8(tree.readAllStandardOutput()))) {
        const QRect place(match.captured(3).toInt(), match.captured(4).toInt(),
                          match.captured(1).toInt(), match.captured(2).toInt());
        if (place.width() >= 600 && (!largest || place.width() > largest->width())) largest = place;
    }
    return largest;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}

qint64 count(const QString& data_file, const QString& query) {
    const SqliteHandle handle = open_sqlite(data_file, SQLITE_OPEN_READWRITE);
    Connection c(handle.get());
    const qint64 found = c.scalar(query).toLongLong();
    c.clear_cache();
    return found;
}

}  // namespace

class DataFileLocksTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run"); }

    // Start-up with its storage check, the tray program polling beside it, a sign-in and the
    // daily backup it brings, then a kill: everything committed is still in the file.
    void a_session_survives_a_kill_while_the_tray_program_polls() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data_file = dir.filePath(QStringLiteral("cari.sqlite3"));
        const QString backups = dir.filePath(QStringLiteral("yedekler"));
        {
            Database db(data_file);
            Service service(db);
            service.setup(QStringLiteral("yonetici"), QStringLiteral("1234"));
            db.transaction([&](Connection& c) {
                c.exec(QStringLiteral(
                           "INSERT OR REPLACE INTO settings(key, value) VALUES('backup_dir', ?)"),
                       {backups});
            });
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_DATA_DIR"), dir.path());
        environment.insert(QStringLiteral("ZEMBRA_TEST_AGENT_POLL_MS"), QStringLiteral("100"));
        QProcess main;
        QProcess agent;
        auto cleanup = qScopeGuard([&] {
            stop(main);
            stop(agent);
        });
        for (QProcess* process : {&main, &agent}) {
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
        }

        // The sign-in window is up once the start-up, its storage check included, is done.
        main.start(MAIN, {QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(main.waitForStarted(10000));
        std::optional<QRect> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = main_window_on_screen()).has_value(), 20000);

        // The tray program opens and closes its connection every 100 ms from now on.
        agent.start(AGENT, {});
        QVERIFY(agent.waitForStarted(10000));
        const QString agent_log = dir.filePath(QStringLiteral("logs/reminder_agent.log"));
        QTRY_VERIFY_WITH_TIMEOUT(read(agent_log).contains("REMINDER_AGENT_STARTED"), 10000);
        QTest::qWait(1500);
        const bool log_kept = QFileInfo::exists(data_file + QStringLiteral("-wal"));

        // Sign-in as a person would; the main window's first tick takes the daily backup.
        agent_test::XInput input;
        QVERIFY(input.available());
        QVERIFY(input.click(window->x() + 60, window->y() + window->height() / 2));
        QTest::qWait(300);
        QVERIFY(input.type("yonetici"));
        QVERIFY(input.keys({"Tab"}));
        QVERIFY(input.type("1234"));
        QVERIFY(input.keys({"Return"}));
        const QString main_log = dir.filePath(QStringLiteral("logs/korva.log"));
        QTRY_VERIFY_WITH_TIMEOUT(read(main_log).contains("Backup created: ") ||
                                     read(main_log).contains("disk I/O error"),
                                 20000);
        const QString main_log_text = read(main_log);

        main.kill();
        QVERIFY(main.waitForFinished(5000));
        stop(agent);

        QCOMPARE(count(data_file, QStringLiteral("SELECT COUNT(*) FROM audit "
                                                 "WHERE action='Giriş'")),
                 qint64(1));
        QCOMPARE(count(data_file, QStringLiteral("SELECT COUNT(*) FROM settings "
                                                 "WHERE key='last_backup' AND value<>''")),
                 qint64(1));
        QVERIFY2(!main_log_text.contains("disk I/O error"), qPrintable(main_log_text));
        QVERIFY2(log_kept, "the write-ahead log was deleted under the running main program");
    }
};

QTEST_GUILESS_MAIN(DataFileLocksTest)
#include "test_data_file_locks.moc"
