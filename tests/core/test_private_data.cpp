/*
 * Checks by file modes that the program's data stays with its owner: folders at 0700, files at
 * 0600. Some tests let the program create its own files (database, journals, migration snapshot,
 * logs) and read their modes; the others lay out loose entries by hand, run the tightening and
 * compare modes before and after. Each test works in a temporary folder of its own, made in init
 * and removed in cleanup.
 */
#include "core/data_privacy.h"
#include "core/database.h"
#include "core/log.h"
#include "support/file_modes.h"

#include <QtTest>

#include <sqlite3.h>

using namespace zembra;
using zembra::testing::mode_of;
using zembra::testing::set_mode;

namespace {

// A failed QVERIFY in here returns from this helper only; the test is marked as failed but its
// body runs on. The mode is set after creation because a new file's mode depends on the umask.
void write_file(const QString& path, int mode) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("x") == 1);
    file.close();
    QVERIFY(set_mode(path, mode));
}

// Only the last folder of the path gets the mode; parents that mkpath creates on the way keep what
// the umask leaves them. A folder that already exists is accepted.
void make_folder(const QString& path, int mode) {
    QVERIFY(QDir().mkpath(path));
    QVERIFY(set_mode(path, mode));
}

QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A data file as an older program version left it.
void make_file_at_version(const QString& path, int version) {
    // Runs the migration scripts from 1 up to the version in order and then stamps user_version.
    // Without the stamp the file would have its tables but still report version 0.
    SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Connection c(handle.get());
    for (int v = 1; v <= version; ++v)
        c.script(MIGRATIONS.at(v).join(QStringLiteral(";\n")) + u';');
    c.script(QStringLiteral("PRAGMA user_version=%1;").arg(version));
    c.clear_cache();
}

// What an older version left behind, every entry readable by all (paths within the data folder).
const QStringList LOOSE_FILES = {
    "cari.sqlite3",
    "cari.sqlite3-wal",
    "cari.sqlite3-shm",
    "application.lock",
    "reminder_agent.lock",
    "pending_reminder.json",
    "logs/korva.log",
    "logs/korva.log.1",
    "logs/reminder_agent.log",
    "assets/0123abcd.png",
    "migration-backups/PRE_UPDATE_5_20240305_143000_000000.backup",
    "Yedekler/KORVA_CARI_2024-03-05_143000_000000.backup",
    "Yedekler/Excel/KORVA_CARI_EXCEL_MANUEL_2024-03-05_143000_000000.xlsx",
    "fallback-backups/KORVA_CARI_YEREL_2024-03-05_143000_000000.backup",
};
// The empty name stands for the data folder itself.
const QStringList LOOSE_FOLDERS = {
    "", "logs", "assets", "migration-backups", "Yedekler", "Yedekler/Excel", "fallback-backups",
};

}  // namespace

class TestPrivateData : public QObject {
    Q_OBJECT

    testing::UsualUmask umask_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString temp(const QString& name) const { return dir_->filePath(name); }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() { dir_.reset(); }

    void a_new_data_file_and_its_journals_are_for_the_owner_only() {
        const QString data = temp("home/KORVA-Cari");
        Database db(data + "/cari.sqlite3");
        // The database stays open during the checks below, since SQLite normally removes both
        // journals when the last connection closes.
        db.transaction([](Connection& c) { c.exec("INSERT INTO settings VALUES('x', 'y')"); });
        QCOMPARE(mode_of(temp("home")), 0700);
        QCOMPARE(mode_of(data), 0700);
        for (const char* suffix : {"", "-wal", "-shm"})
            QCOMPARE(mode_of(data + "/cari.sqlite3" + suffix), 0600);
    }

    void a_migration_snapshot_is_for_the_owner_only() {
        make_folder(temp("data"), 0700);
        make_file_at_version(temp("data/cari.sqlite3"), 5);
        QVERIFY(set_mode(temp("data/cari.sqlite3"), 0600));
        { Database db(temp("data/cari.sqlite3")); }
        const QString folder = temp("data/migration-backups");
        const QStringList taken = QDir(folder).entryList(QDir::Files);
        // Stops the test here when there is no snapshot, so that taken[0] below is never read from
        // an empty list.
        QCOMPARE(taken.size(), 1);
        QCOMPARE(mode_of(folder), 0700);
        QCOMPARE(mode_of(folder + "/" + taken[0]), 0600);
    }

    void new_log_files_are_for_the_owner_only() {
        const QString path = temp("korva.log");
        log::attach(path, 200, 2);
        for (int i = 0; i < 20; ++i) log::info(QStringLiteral("satır %1").arg(i));
        log::detach();
        // Shows that the log rolled over, so the loop below also covers files that came out of a
        // rollover.
        QVERIFY(QFile::exists(path + ".2"));
        for (const QString& file : {path, path + ".1", path + ".2"}) QCOMPARE(mode_of(file), 0600);
    }

    void what_an_older_version_left_is_tightened() {
        const QString data = temp("data");
        for (const QString& folder : LOOSE_FOLDERS) make_folder(data + "/" + folder, 0755);
        for (const QString& file : LOOSE_FILES) write_file(data + "/" + file, 0644);
        // Left alone: a file that is not the program's, a link planted among the logs, a
        // backup folder that is a link to somewhere else, a sticky shared folder.
        write_file(data + "/notlar.txt", 0644);
        write_file(temp("elsewhere/secret"), 0644);
        make_folder(temp("elsewhere/backups"), 0755);
        // The modes behind both links are compared at the end: following a link would turn 0644
        // into 0600 or 0755 into 0700 outside the data folder.
        QVERIFY(QFile::link(temp("elsewhere/secret"), data + "/logs/link.log"));
        QVERIFY(QFile::link(temp("elsewhere/backups"), data + "/safety-backups"));

        const data_privacy::Summary summary = data_privacy::tighten(data);

        // 14 files and 7 folders make 21; notlar.txt and the two links are not counted, nor are
        // they listed as refused.
        QCOMPARE(summary.tightened, int(LOOSE_FILES.size() + LOOSE_FOLDERS.size()));
        QCOMPARE(summary.refused, QStringList());
        for (const QString& folder : LOOSE_FOLDERS) QCOMPARE(mode_of(data + "/" + folder), 0700);
        for (const QString& file : LOOSE_FILES) QCOMPARE(mode_of(data + "/" + file), 0600);
        QCOMPARE(mode_of(data + "/notlar.txt"), 0644);
        QCOMPARE(mode_of(temp("elsewhere/secret")), 0644);
        QCOMPARE(mode_of(temp("elsewhere/backups")), 0755);
        // Only real changes count, so a second run over the same folder finds nothing to do.
        QCOMPARE(data_privacy::tighten(data).tightened, 0);
    }

    void tightening_is_logged_in_one_line_when_there_was_any() {
        const QString data = temp("data");
        make_folder(data + "/logs", 0755);
        write_file(data + "/cari.sqlite3", 0644);
        write_file(data + "/logs/korva.log.1", 0644);
        const QString log_path = temp("test.log");
        // The log lies outside the data folder, so it does not add to the number of entries.
        log::attach(log_path, 1000000, 1);
        data_privacy::tighten_and_log(data);
        // The second call finds nothing loose and must stay silent, which keeps the log at one
        // line.
        data_privacy::tighten_and_log(data);
        log::detach();

        const QStringList lines = read_text(log_path).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // The 4 entries are logs, the two files and the data folder, which mkpath made on the way
        // with the umask's mode. That count needs a umask that leaves other accounts some access.
        QVERIFY2(lines[0].contains(" INFO Data folder " + data +
                                   ": access of other accounts removed from 4 entries"),
                 qPrintable(lines[0]));
    }
};

QTEST_GUILESS_MAIN(TestPrivateData)
#include "test_private_data.moc"
