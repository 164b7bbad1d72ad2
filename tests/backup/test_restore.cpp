/*
 * Runs Backups::restore against a live database opened afresh for each test and checks what it
 * leaves behind. A restore that goes through replaces the data, ends the session, and leaves a
 * safety copy of the former data. One that is refused must leave the business data as it was, and
 * in the failures after sign-in the user stays signed in. Several tests also check that no
 * restore-* staging folder remains beside the live file.
 */
#include "backup/backup_files.h"
#include "core/clock.h"
#include "core/log.h"
#include "fixtures.h"

using namespace backup_test;

namespace {

const QString SAFETY_FAILED =
    QStringLiteral("Güvenlik yedeği alınamadı. Disk ve klasör izinlerini kontrol edin.");

// Lists files as well as folders, so an empty result means that nothing named restore-* is left in
// the data folder.
QStringList restore_folders(const QString& data) {
    return QDir(data).entryList({"restore-*"}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
}

qint64 page_count(sqlite3* handle) {
    Connection c(handle);
    const qint64 pages = c.scalar("PRAGMA page_count").toLongLong();
    c.clear_cache();
    return pages;
}

QString read_text(const QString& path) {
    return QString::fromUtf8(file_bytes(path));
}

// Collects the log of one test in a file of its own.
class LogFile {
  public:
    // Attaching here and detaching in the destructor takes the log off even when a failed QCOMPARE
    // returns early from the test.
    explicit LogFile(const QString& path) : path_(path) { log::attach(path_, 1000000, 1); }
    ~LogFile() { log::detach(); }
    QString text() const { return read_text(path_); }

  private:
    QString path_;
};

}  // namespace

class TestRestore : public LiveTest {
    Q_OBJECT

  private slots:
    // Runs before each test and each data row. The fixed start time makes the time in a safety
    // copy's name predictable.
    void init() { open(QDateTime(QDate(2024, 3, 5), QTime(14, 30))); }
    void cleanup() { close(); }

    void restore_brings_back_the_backup() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        const qint64 balance_then = live_->balance();
        SqliteHandle copy = open_sqlite(backup, SQLITE_OPEN_READONLY);
        const QString backup_contents = contents(copy.get());
        // Closes the test's own connection to the backup before restore reads that file.
        copy.reset();

        // Work after the backup, which the restore takes back.
        add_movement(db(), live_->customer(), "Borçlandır", 990000, "2024-03-01T10:00:00");
        add_customer(db(), "C2", "Sonradan Eklenen");
        QVERIFY(live_->balance() != balance_then);
        // Moves the clock from 14:30 to 15:30, so the 153000 in the safety copy's name below
        // proves that it carries the time of the restore and not of the backup.
        clock_->advance_seconds(3600);

        const QString safety = backups.restore(backup);

        QCOMPARE(safety,
                 live_->path("safety-backups/RESTORE_ONCESI_2024-03-05_153000_000000.backup"));
        QCOMPARE(backups.validate(safety), safety);
        QVERIFY(!service().user().has_value());
        QCOMPARE(live_->balance(), balance_then);
        // C2 was added after the backup, so only the first customer may remain.
        QCOMPARE(db().connection().scalar("SELECT COUNT(*) FROM customers").toInt(), 1);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QCOMPARE(restore_folders(live_->folder()), QStringList());

        // The live file holds the backup plus exactly one row: the restore's audit row.
        const Record audit = *db().one("SELECT * FROM audit ORDER BY id DESC LIMIT 1");
        QCOMPARE(audit.text("action"), QStringLiteral("Yedek geri yüklendi"));
        QCOMPARE(audit.text("entity"), QStringLiteral("backup"));
        // The account is recorded by name in the detail and user_id stays null: the users now in
        // the file came from the backup, where an id from before the restore might match nobody or
        // somebody else.
        QVERIFY(audit.is_null("user_id"));
        // Compared as exact text, so key order and spacing count. The two-string arg() fills both
        // places in one pass, so a "%2" inside the first path would not be replaced.
        QCOMPARE(audit.text("detail"),
                 QStringLiteral(
                     "{\"source\": \"%1\", \"safety\": \"%2\", \"initiated_by\": \"yonetici\"}")
                     .arg(QFileInfo(backup).canonicalFilePath(), safety));
        // With the restore's own audit row removed, the live contents must equal those read from
        // the backup before the restore.
        db().transaction(
            [&](Connection& c) { c.exec("DELETE FROM audit WHERE id=?", {audit["id"]}); });
        QCOMPARE(live_->contents(), backup_contents);

        // The safety copy holds the data as it was just before the restore.
        SqliteHandle before = open_sqlite(safety, SQLITE_OPEN_READONLY);
        Connection c(before.get());
        // Two customers, the original and C2: the safety copy was taken after the later work and
        // before the data was replaced.
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM customers").toInt(), 2);
        c.clear_cache();
    }

    void older_backup_is_upgraded_before_it_replaces_the_data() {
        const QString old = temp("eski/surum5.backup");
        // Schema 5 keeps the company name in settings. After the upgrade it must be a companies
        // row, with the customer pointing to it.
        make_file_at_version(
            old, 5, sound_rows(5) + "INSERT INTO settings VALUES('company', 'Eski Firma');");
        const QByteArray old_bytes = file_bytes(old);
        Backups backups(service());
        backups.restore(old);

        QCOMPARE(file_bytes(old), old_bytes);  // the source is only read
        Connection& c = db().connection();
        QCOMPARE(c.scalar("PRAGMA user_version").toInt(), SCHEMA_VERSION);
        QCOMPARE(c.scalar("SELECT title FROM customers").toString(),
                 QStringLiteral("Eski Müşteri"));
        QCOMPARE(live_->balance(), 100000);
        const Record company = *db().one("SELECT * FROM companies");
        QCOMPARE(company.text("name"), QStringLiteral("Eski Firma"));
        QCOMPARE(c.scalar("SELECT company_id FROM customers").toLongLong(), company.integer("id"));
        // The upgraded live file must itself pass validation as a backup, which returns its
        // canonical path. Only restore refuses the live file, not validate.
        QCOMPARE(backups.validate(db().path()), QFileInfo(db().path()).canonicalFilePath());
        QCOMPARE(restore_folders(live_->folder()), QStringList());
        // The upgrade runs on a staged copy before the live file is replaced, so it must not leave
        // a migration-backups folder beside the live data.
        QVERIFY(!QFileInfo::exists(live_->path("migration-backups")));
    }

    void live_file_is_not_a_backup() {
        Backups backups(service());
        const QString held = live_->contents();
        const QString refusal = QStringLiteral("Canlı veritabanı yedek olarak seçilemez.");
        QCOMPARE(refusal_of([&] { backups.restore(db().path()); }), refusal);
        // The same file spelled another way: "./../data/" leads out of the data folder and back
        // in, so comparing the path texts alone would miss it.
        QCOMPARE(refusal_of([&] { backups.restore(live_->path("./../data/cari.sqlite3")); }),
                 refusal);
        QCOMPARE(live_->contents(), held);
        // The refusal has to come before the safety copy is taken.
        QVERIFY(!QFileInfo::exists(live_->path("safety-backups")));
    }

    void unwritable_safety_folder_stops_the_restore() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        add_movement(db(), live_->customer(), "Ödeme", 1234);
        // Blocked only after the outside backup exists, so the safety copy is the step that fails.
        block_folder(live_->path("safety-backups"));
        const QString held = live_->contents();

        QCOMPARE(refusal_of([&] { backups.restore(backup); }), SAFETY_FAILED);

        QCOMPARE(live_->contents(), held);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QVERIFY(service().user().has_value());
        // No other folder may stand in for the blocked one: without a safety copy in its proper
        // place there is no restore.
        QVERIFY(!QFileInfo::exists(live_->path("fallback-backups")));
        QCOMPARE(restore_folders(live_->folder()), QStringList());
    }

    void backup_of_another_page_size_is_restored_data() {
        QTest::addColumn<int>("page_size");
        // Each size differs from the live file's 4096. 512 and 65536 are the smallest and largest
        // that SQLite allows.
        for (int size : {512, 1024, 8192, 65536}) QTest::addRow("%d bytes", size) << size;
    }
    void backup_of_another_page_size_is_restored() {
        // The write-ahead-log file cannot change its page size, so the copy into it only works
        // with pages of its own size.
        QFETCH(int, page_size);
        const QString backup = temp("sayfa.backup");
        // Two steps: the page size is fixed while the file has no schema yet, with VACUUM writing
        // it out, and the second call then fills the same file with tables and rows at that size.
        make_file_at_version(backup, 0,
                             QStringLiteral("PRAGMA page_size=%1; VACUUM;").arg(page_size));
        make_file_at_version(backup, SCHEMA_VERSION, sound_rows(SCHEMA_VERSION));
        const QByteArray backup_bytes = file_bytes(backup);
        Backups backups(service());

        backups.restore(backup);

        QCOMPARE(file_bytes(backup), backup_bytes);
        // The live file keeps its own page size whatever the backup had; only the contents are
        // taken over.
        QCOMPARE(db().connection().scalar("PRAGMA page_size").toInt(), 4096);
        QCOMPARE(live_->balance(), 100000);
        QCOMPARE(db().connection().scalar("SELECT title FROM customers").toString(),
                 QStringLiteral("Eski Müşteri"));
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QVERIFY(!service().user().has_value());
        QCOMPARE(restore_folders(live_->folder()), QStringList());
    }

    void disk_full_at_the_last_copy_changes_nothing() {
        const QString backup = temp("buyuk.backup");
        make_file_at_version(backup, SCHEMA_VERSION,
                             sound_rows(SCHEMA_VERSION) + many_customers(60));
        add_movement(db(), live_->customer(), "Ödeme", 1234);
        // The live file may grow a little (the safety copy's record), never to the backup's size.
        const qint64 pages = page_count(db().connection().handle());
        // Stands in for a full disk: SQLite reports "database or disk is full" once this
        // connection needs more pages than the limit. A live file of 40 pages could grow to 48.
        db().connection().exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 8));
        // Uses business() and not contents(), because the record of the safety copy does reach the
        // live file before the last copy fails.
        const QString held = live_->business();
        Backups backups(service());
        const LogFile log_file(temp("korva.log"));

        QCOMPARE(refusal_of([&] { backups.restore(backup); }),
                 QStringLiteral("Diskte yeterli boş yer olmadığı için geri yükleme yapılamadı; "
                                "verileriniz değiştirilmedi. Diskte yer açıp yeniden deneyin."));

        QCOMPARE(live_->business(), held);
        QVERIFY(service().user().has_value());
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QCOMPARE(restore_folders(live_->folder()), QStringList());
        // The safety copy was finished before the failure and is kept, although the restore did
        // not happen.
        const QStringList safety = QDir(live_->path("safety-backups")).entryList(QDir::Files);
        QCOMPARE(safety.size(), 1);
        QVERIFY(safety[0].startsWith("RESTORE_ONCESI_"));
        // The user gets the plain message above, while SQLite's own wording goes to the log.
        QVERIFY2(log_file.text().contains("database or disk is full"), qPrintable(log_file.text()));
    }

    void failure_after_the_copy_is_no_failed_restore() {
        // The backup's audit page is nearly full, and the live file may hold no page more than
        // the backup: the copy goes through, the restore's own audit row cannot be written.
        const QString backup = temp("dolu.backup");
        // The 3950-character detail leaves at most 146 bytes of a 4096-byte page, before SQLite's
        // own headers. Another audit row with two paths in it therefore needs a new page.
        make_file_at_version(backup, SCHEMA_VERSION,
                             sound_rows(SCHEMA_VERSION) +
                                 QStringLiteral("INSERT INTO companies(name, is_default, "
                                                "created_at) VALUES('Eski', 1, 'x');"
                                                "UPDATE customers SET company_id=1;"
                                                "INSERT INTO audit(at, action, entity, detail) "
                                                "VALUES('2020-01-01T00:00:00', 'x', 'x', '%1');")
                                     .arg(QString(3950, u'd')));
        // The handle lives only inside the lambda, so the backup is closed again before the
        // restore.
        const qint64 pages = [&] {
            SqliteHandle h = open_sqlite(backup, SQLITE_OPEN_READONLY);
            return page_count(h.get());
        }();
        // SQLite does not lower this limit below the current size of the file, so the test depends
        // on the live file having no more pages than the backup.
        db().connection().exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
        Backups backups(service());
        const LogFile log_file(temp("korva.log"));

        QString safety;
        // refusal_of gives "(no refusal)" when nothing was thrown. The data is already replaced at
        // that point, so an error here would wrongly tell the user that the restore failed.
        QCOMPARE(refusal_of([&] { safety = backups.restore(backup); }),
                 QStringLiteral("(no refusal)"));

        QVERIFY(QFile::exists(safety));
        // The session ends although the audit row is missing, since the data now comes from the
        // backup.
        QVERIFY(!service().user().has_value());
        QCOMPARE(live_->balance(), 100000);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QVERIFY(!db().one("SELECT 1 FROM audit WHERE action='Yedek geri yüklendi'"));
        QVERIFY(log_file.text().contains("Restore completed, but its audit row was not written"));
        QVERIFY(log_file.text().contains("Restore completed from"));
    }

    void wal_mode_backup_leaves_its_folder_as_it_was() {
        const QString folder = temp("tasinabilir");
        const QString backup = folder + "/kopya.sqlite3";
        make_file_at_version(backup, SCHEMA_VERSION,
                             sound_rows(SCHEMA_VERSION) + "PRAGMA journal_mode=WAL;");
        // Opening a file in WAL mode normally creates -wal and -shm files beside it. The listing
        // taken here, hidden entries included, shows whether the restore left any behind.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
        Backups backups(service());
        backups.restore(backup);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(live_->balance(), 100000);
    }

    void stale_staging_folders_go_young_ones_stay() {
        const QString stale = live_->path("restore-Ab12Cd");
        const QString young = live_->path("restore-Ef34Gh");
        for (const QString& folder : {stale, young}) {
            QVERIFY(QDir().mkpath(folder + "/migration-backups"));
            write_bytes(folder + "/staged.sqlite3", QByteArray(4096, 'x'));
        }
        // One minute past the limit, counted from the test clock, which stands in 2024, and not
        // from the system time.
        const QDateTime long_ago = clock_->time().addSecs(-backup_files::STALE_AFTER_SECONDS - 60);
        // The young folder and its subfolder get the old time too, so only the staged file inside
        // can save it. Judging by the folder's own time would delete it.
        for (const QString& path : {stale + "/staged.sqlite3", stale + "/migration-backups", stale,
                                    young + "/migration-backups", young})
            set_last_change(path, long_ago);
        // The staged file of the young folder changed just now: it may still be being written.
        set_last_change(young + "/staged.sqlite3", clock_->time().addSecs(-60));

        Backups backups(service());
        backups.restore(backups.create(temp("disari")));

        // The exact list also shows that the restore removed the staging folder of its own run.
        QCOMPARE(restore_folders(live_->folder()), QStringList{"restore-Ef34Gh"});
    }

    // Covers both refusals, an ordinary user and nobody signed in, each with its own message. The
    // backup is made first, while the administrator is still signed in.
    void restore_needs_an_administrator() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        service().sign_out();
        service()._sign_in(add_user(db(), "kasiyer", "user"));
        QCOMPARE(refusal_of([&] { backups.restore(backup); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
        service().sign_out();
        QCOMPARE(refusal_of([&] { backups.restore(backup); }), QStringLiteral("Önce giriş yapın."));
        // Rights are checked before any work starts, so neither attempt may create the safety
        // folder.
        QVERIFY(!QFileInfo::exists(live_->path("safety-backups")));
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "test_restore.moc"
