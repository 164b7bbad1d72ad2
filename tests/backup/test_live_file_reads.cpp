// Reads that may meet the live data file under one of its names, while this process holds it
// open in SQLite. Closing any descriptor of a file drops every lock the process holds on it,
// SQLite's too; another program's connection would then find the file unused when it closes,
// checkpoint and delete the write-ahead log that this process is still writing into.
#include "backup/sqlite_copy.h"
#include "core/database.h"
#include "core/error.h"
#include "platform/storage.h"

#include <QtTest>

#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>
#include <unistd.h>

#include <functional>

using namespace zembra;

namespace {

using Read = std::function<void(const QString& live, const QString& folder)>;

// A refusal is a fair answer to a read of the live file under another name; what matters is
// what the read leaves behind.
void copy_reader(const QString& name) {
    try {
        const SqliteHandle reader = sqlite_copy::open_read_only(name);
        Connection c(reader.get());
        (void)c.scalar(QStringLiteral("SELECT COUNT(*) FROM settings"));
        c.clear_cache();
    } catch (const DatabaseError&) {
    }
}

}  // namespace

Q_DECLARE_METATYPE(Read)

class LiveFileReadsTest : public QObject {
    Q_OBJECT

  private slots:
    void the_live_file_keeps_its_locks_data() {
        QTest::addColumn<Read>("read");
        QTest::newRow("final path") << Read(
            [](const QString& live, const QString&) { QVERIFY(platform::final_path(live)); });
        QTest::newRow("read-only copy, same name")
            << Read([](const QString& live, const QString&) { copy_reader(live); });
        QTest::newRow("read-only copy, hard link")
            << Read([](const QString& live, const QString& folder) {
                   const QString other = folder + QStringLiteral("/baska-ad.sqlite3");
                   QVERIFY(::link(QFile::encodeName(live).constData(),
                                  QFile::encodeName(other).constData()) == 0);
                   copy_reader(other);
               });
        QTest::newRow("read-only copy, symbolic link")
            << Read([](const QString& live, const QString& folder) {
                   const QString other = folder + QStringLiteral("/kisayol.sqlite3");
                   QVERIFY(QFile::link(live, other));
                   copy_reader(other);
               });
    }

    void the_live_file_keeps_its_locks() {
        QFETCH(Read, read);
        const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (cli.isEmpty()) QSKIP("the sqlite3 command is not installed");
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("cari.sqlite3"));
        Database db(live);
        db.transaction([](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('company', 'Önce')");
        });

        read(live, dir.path());
        if (QTest::currentTestFailed()) return;

        // Another program's connection comes and goes; it must find the file in use.
        QProcess other;
        other.start(cli, {live, QStringLiteral("SELECT COUNT(*) FROM settings;")});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(QFileInfo::exists(live + QStringLiteral("-wal")),
                 "the write-ahead log was deleted while the file was open here");

        db.transaction([](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('company', 'Sonra')");
        });
        const SqliteHandle fresh = open_sqlite(live, SQLITE_OPEN_READONLY);
        Connection c(fresh.get());
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT value FROM settings WHERE key='company'")).toString(),
            QStringLiteral("Sonra"));
        c.clear_cache();
    }
};

QTEST_GUILESS_MAIN(LiveFileReadsTest)
#include "test_live_file_reads.moc"
