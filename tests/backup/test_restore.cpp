#include "core/clock.h"
#include "fixtures.h"

using namespace backup_test;

namespace {

const QString SAFETY_FAILED =
    QStringLiteral("Güvenlik yedeği alınamadı. Disk ve klasör izinlerini kontrol edin.");

QStringList restore_folders(const QString& data) {
    return QDir(data).entryList({"restore-*"}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
}

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<clock::Fake> clock_;
    std::unique_ptr<Live> live_;

    QString temp(const QString& name) const { return dir_->filePath(name); }
    Database& db() { return live_->db(); }
    Service& service() { return live_->service(); }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        clock_ = std::make_unique<clock::Fake>(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        live_ = std::make_unique<Live>(dir_->filePath("data"));
    }
    void cleanup() {
        live_.reset();
        clock_.reset();
        dir_.reset();
    }

    void restore_brings_back_the_backup() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        const qint64 balance_then = live_->balance();
        SqliteHandle copy = open_sqlite(backup, SQLITE_OPEN_READONLY);
        const QString backup_contents = contents(copy.get());
        copy.reset();

        // Work after the backup, which the restore takes back.
        add_movement(db(), live_->customer(), "Borçlandır", 990000, "2024-03-01T10:00:00");
        add_customer(db(), "C2", "Sonradan Eklenen");
        QVERIFY(live_->balance() != balance_then);
        clock_->advance_seconds(3600);

        const QString safety = backups.restore(backup);

        QCOMPARE(safety,
                 live_->path("safety-backups/RESTORE_ONCESI_2024-03-05_153000_000000.backup"));
        QCOMPARE(backups.validate(safety), safety);
        QVERIFY(!service().user().has_value());
        QCOMPARE(live_->balance(), balance_then);
        QCOMPARE(db().connection().scalar("SELECT COUNT(*) FROM customers").toInt(), 1);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QCOMPARE(restore_folders(live_->folder()), QStringList());

        // The live file holds the backup plus exactly one row: the restore's audit row.
        const Record audit = *db().one("SELECT * FROM audit ORDER BY id DESC LIMIT 1");
        QCOMPARE(audit.text("action"), QStringLiteral("Yedek geri yüklendi"));
        QCOMPARE(audit.text("entity"), QStringLiteral("backup"));
        QVERIFY(audit.is_null("user_id"));
        QCOMPARE(audit.text("detail"),
                 QStringLiteral(
                     "{\"source\": \"%1\", \"safety\": \"%2\", \"initiated_by\": \"yonetici\"}")
                     .arg(QFileInfo(backup).canonicalFilePath(), safety));
        db().transaction(
            [&](Connection& c) { c.exec("DELETE FROM audit WHERE id=?", {audit["id"]}); });
        QCOMPARE(live_->contents(), backup_contents);

        // The safety copy holds the data as it was just before the restore.
        SqliteHandle before = open_sqlite(safety, SQLITE_OPEN_READONLY);
        Connection c(before.get());
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM customers").toInt(), 2);
        c.clear_cache();
    }

    void older_backup_is_upgraded_before_it_replaces_the_data() {
        const QString old = temp("eski/surum5.backup");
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
        QCOMPARE(backups.validate(db().path()), QFileInfo(db().path()).canonicalFilePath());
        QCOMPARE(restore_folders(live_->folder()), QStringList());
        QVERIFY(!QFileInfo::exists(live_->path("migration-backups")));
    }

    void live_file_is_not_a_backup() {
        Backups backups(service());
        const QString held = live_->contents();
        const QString refusal = QStringLiteral("Canlı veritabanı yedek olarak seçilemez.");
        QCOMPARE(refusal_of([&] { backups.restore(db().path()); }), refusal);
        QCOMPARE(refusal_of([&] { backups.restore(live_->path("./../data/cari.sqlite3")); }),
                 refusal);
        QCOMPARE(live_->contents(), held);
        QVERIFY(!QFileInfo::exists(live_->path("safety-backups")));
    }

    void unwritable_safety_folder_stops_the_restore() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        add_movement(db(), live_->customer(), "Ödeme", 1234);
        block_folder(live_->path("safety-backups"));
        const QString held = live_->contents();

        QCOMPARE(refusal_of([&] { backups.restore(backup); }), SAFETY_FAILED);

        QCOMPARE(live_->contents(), held);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QVERIFY(service().user().has_value());
        QVERIFY(!QFileInfo::exists(live_->path("fallback-backups")));
        QCOMPARE(restore_folders(live_->folder()), QStringList());
    }

    void failure_at_the_last_copy_leaves_live_data_and_user() {
        // A sound backup whose pages are smaller than the live file's: the write-ahead-log
        // file cannot change its page size, so the final copy fails before it writes.
        const QString backup = temp("kucuk-sayfa.backup");
        make_file_at_version(backup, 0, "PRAGMA page_size=1024; VACUUM;");
        make_file_at_version(backup, SCHEMA_VERSION, sound_rows(SCHEMA_VERSION));
        add_movement(db(), live_->customer(), "Ödeme", 1234);
        const QString held = live_->business();
        Backups backups(service());
        QCOMPARE(backups.validate(backup), QFileInfo(backup).canonicalFilePath());

        // SQLite's own failure of the copy into the live file, passed on.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, backups.restore(backup));

        QCOMPARE(live_->business(), held);
        QVERIFY(service().user().has_value());
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QCOMPARE(restore_folders(live_->folder()), QStringList());
        const QStringList safety = QDir(live_->path("safety-backups")).entryList(QDir::Files);
        QCOMPARE(safety.size(), 1);
        QVERIFY(safety[0].startsWith("RESTORE_ONCESI_"));
    }

    void restore_needs_an_administrator() {
        Backups backups(service());
        const QString backup = backups.create(temp("disari"));
        service().sign_out();
        service()._sign_in(add_user(db(), "kasiyer", "user"));
        QCOMPARE(refusal_of([&] { backups.restore(backup); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
        service().sign_out();
        QCOMPARE(refusal_of([&] { backups.restore(backup); }), QStringLiteral("Önce giriş yapın."));
        QVERIFY(!QFileInfo::exists(live_->path("safety-backups")));
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "test_restore.moc"
