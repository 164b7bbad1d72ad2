/*
 * Builds backup files that break a rule of the validation, or none, and checks which message comes
 * back. In the main test the tag of a table row drives everything: make_case turns it into a file,
 * and the row's text is compared with what validate and then restore refuse with. The candidate's
 * bytes and the live data must come out unchanged. Further tests cover unfinished copies, files in
 * write-ahead mode, copies of a damaged live file and the path that validation returns. Each test
 * works in its own temporary folder with its own live database.
 */
#include "fixtures.h"

using namespace backup_test;

namespace {

// Refusals are compared as whole strings, so these texts must match the program's wording to the
// letter, punctuation included.
const QString NOT_FOUND = QStringLiteral("Yedek dosyası bulunamadı veya geçersiz.");
const QString INTEGRITY = QStringLiteral("Yedek bütünlük kontrolü başarısız.");
const QString VERSION = QStringLiteral("Yedek sürümü bu uygulama ile uyumlu değil.");
const QString STRUCTURE = QStringLiteral("Yedek ZEMBRA veritabanı yapısında değil.");
// Only the first sentence of the message: the rows append a second one that names the object at
// fault.
const QString SCHEMA =
    QStringLiteral("Yedek tablo kısıtları veya indeksleri uygulama şemasıyla uyuşmuyor.");
const QString COUNTERS =
    QStringLiteral("Yedekteki otomatik kayıt numarası sayaçları (sqlite_sequence) geçersiz.");
const QString FOREIGN_KEYS = QStringLiteral("Yedekte ilişkisel bütünlük hatası var.");
const QString NO_ADMIN = QStringLiteral("Yedekte etkin yönetici bulunmuyor.");
const QString FINANCIAL = QStringLiteral("Yedekte geçersiz finansal kayıt var.");
const QString PASSWORDS = QStringLiteral("Yedekte geçersiz kullanıcı şifresi kaydı var.");
const QString IMAGE_TOO_LARGE = QStringLiteral("Yedekteki görsel verisi aşırı büyük.");
const QString IMAGE_NOT_BASE64 =
    QStringLiteral("Yedekteki görsel verisi geçerli Base64 metni değil.");
const QString UNREADABLE = QStringLiteral("Bozuk veya okunamayan SQLite yedeği.");
// Has to equal what refusal_of gives for a call that is not refused, because accepted rows compare
// it like any other message. The main test also uses it to leave out the restore for accepted
// files.
const QString ACCEPTED = QStringLiteral("(no refusal)");
const QString UTF16 = QStringLiteral(
    "Yedeğin metin kodlaması (UTF-16le) bu uygulama ile uyumlu değil; yalnızca UTF-8 kodlamalı "
    "yedekler geri yüklenebilir.");

// A sound backup whose header says write-ahead log, with no companion file beside it (as a
// copy of a data file taken without its companions is).
void wal_mode_file(const QString& path) {
    make_file_at_version(path, SCHEMA_VERSION,
                         sound_rows(SCHEMA_VERSION) + "PRAGMA journal_mode=WAL;");
    // The last connection to close folds the log into the main file and removes it. A leftover
    // would mean that the main file alone may lack data.
    QVERIFY(!QFile::exists(path + "-wal"));
    // Byte 18 of an SQLite header is the write version: 2 for write-ahead logging, 1 for a
    // rollback journal. Without this check the tests could pass on an ordinary file.
    QCOMPARE(file_bytes(path).at(18), char(2));
}

// The base of most cases: a file at the current version with sound rows. The extra SQL comes after
// those rows, so it finds them in place and can spoil a single thing.
void sound_file(const QString& path, const QString& extra = {}) {
    make_file_at_version(path, SCHEMA_VERSION, sound_rows(SCHEMA_VERSION) + extra);
}

// The migrations with one statement's text replaced.
std::map<int, QStringList> migrations_with(int version, int index, const QString& statement) {
    // Works on a copy, so MIGRATIONS stays whole for the rows that follow. The version and the
    // index must exist: a missing version would get an empty list here, and indexing that is out
    // of range.
    std::map<int, QStringList> changed = MIGRATIONS;
    changed[version][index] = statement;
    return changed;
}

// Writes the file for one row tag. The first matching branch wins, so "version 0" and "version 9"
// must stand before the branch for names that merely start with "version ".
void make_case(const QString& name, const QString& path) {
    if (name == u"missing file") return;
    // SQLite's header takes 100 bytes, and the first 99 of a sound file are one short of it. The
    // row expects the same answer as for a missing file.
    if (name == u"99 bytes") {
        sound_file(path + ".full");
        write_bytes(path, file_bytes(path + ".full").left(99));
    } else if (name == u"text file") {
        // Ten lines make some 500 bytes, so the file gets past the answer that 99 bytes receive
        // and is refused for its content.
        write_bytes(path,
                    QByteArray("Bu bir yedek değil, yalnızca bir metin dosyası.\n").repeated(10));
    } else if (name == u"truncated") {
        sound_file(path + ".full", many_customers(40));
        const QByteArray full = file_bytes(path + ".full");
        write_bytes(path, full.left(full.size() / 2));
    } else if (name == u"bit flipped") {
        sound_file(path, many_customers(40));
        QByteArray bytes = file_bytes(path);
        // Inverting changes each of the 64 bytes whatever it held: 0x00 becomes 0xFF. The length
        // and the header stay as they were, so the damage shows only when the pages are read.
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] = char(~bytes[i]);
        write_bytes(path, bytes);
    } else if (name == u"index out of step") {
        // The index keeps its entries by title while its stored definition says by code.
        sound_file(path,
                   "PRAGMA writable_schema=ON; UPDATE sqlite_master SET "
                   "sql='CREATE INDEX idx_customer_title ON customers(code)' "
                   "WHERE name='idx_customer_title';");
    } else if (name == u"version 0") {
        sound_file(path, "PRAGMA user_version=0;");
    } else if (name == u"version 9") {
        sound_file(path, "PRAGMA user_version=9;");
    } else if (name == u"another program") {
        // Version 3 gets past the version rule, so the refusal has to come from the tables.
        SqliteHandle h = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        Connection c(h.get());
        c.script(
            "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
            "INSERT INTO notes(body) VALUES('alışveriş listesi'), ('toplantı');"
            "PRAGMA user_version=3;");
    } else if (name == u"column missing") {
        // The audit table ends at entity_id here, without the detail column that backups fill in.
        // A missing column gives the message about structure, whereas a changed constraint gives
        // the one about the schema.
        make_file_at_version(
            path, 1, {},
            migrations_with(1, 7,
                            "CREATE TABLE audit ( id INTEGER PRIMARY KEY, at TEXT NOT NULL, "
                            "user_id INTEGER REFERENCES users(id), action TEXT NOT NULL, "
                            "entity TEXT NOT NULL, entity_id TEXT )"));
    } else if (name == u"extra index") {
        sound_file(path, "CREATE INDEX idx_customer_code ON customers(code);");
    } else if (name == u"changed constraint") {
        QString customers = MIGRATIONS.at(1)[1];
        // The looser check keeps the sound rows valid, so only the stored definition differs.
        // Should the wording in MIGRATIONS change, nothing is replaced, the file is accepted and
        // the row fails.
        customers.replace("CHECK(credit_limit >= 0)", "CHECK(credit_limit >= -100)");
        make_file_at_version(path, SCHEMA_VERSION, sound_rows(SCHEMA_VERSION),
                             migrations_with(1, 1, customers));
    } else if (name == u"trigger") {
        sound_file(path, "CREATE TRIGGER keep AFTER DELETE ON customers BEGIN SELECT 1; END;");
    } else if (name == u"view") {
        sound_file(path, "CREATE VIEW balances AS SELECT customer_id FROM movements;");
    } else if (name == u"table named like SQLite's") {
        // "_" of a LIKE pattern stands for any one letter: sqlite1extra is no SQLite table.
        sound_file(path, "CREATE TABLE sqlite1extra(x);");
    } else if (name == u"unique index named like SQLite's") {
        // Would refuse the second movement of a kind for a customer.
        sound_file(path, "CREATE UNIQUE INDEX sqliteXu ON movements(customer_id, kind, id);");
    } else if (name == u"statistics table") {
        // ANALYZE makes SQLite itself create sqlite_stat1. The name is genuine, yet the table is
        // refused because the program did not create it.
        sound_file(path, "ANALYZE;");
    } else if (name == u"index missing") {
        sound_file(path, "DROP INDEX idx_audit_date;");
    } else if (name == u"counter at the largest key") {
        // Every new movement would fail with SQLITE_FULL, "disk full".
        sound_file(path,
                   "UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='movements';");
    } else if (name == u"counter one past the bound") {
        // One more than the value that the next case shows accepted, so the two rows fix the bound
        // exactly.
        sound_file(path, "UPDATE sqlite_sequence SET seq=9007199254740992 WHERE name='movements';");
    } else if (name == u"counter at the bound") {
        sound_file(path, "UPDATE sqlite_sequence SET seq=9007199254740991 WHERE name='movements';");
    } else if (name == u"counter below the largest key") {
        sound_file(path, "UPDATE sqlite_sequence SET seq=1 WHERE name='movements';");
    } else if (name == u"counter negative on an empty table") {
        // An empty table has no largest key to compare with, so -5 must be refused for its own
        // sake.
        sound_file(path, "INSERT INTO sqlite_sequence VALUES('reminders', -5);");
    } else if (name == u"counter as text") {
        // The columns of sqlite_sequence have no type, so SQLite keeps '2' as text. The message
        // prints it like the valid number 2; only the storage type differs.
        sound_file(path, "UPDATE sqlite_sequence SET seq='2' WHERE name='movements';");
    } else if (name == u"counter missing") {
        sound_file(path, "DELETE FROM sqlite_sequence WHERE name='customers';");
    } else if (name == u"counter twice") {
        // sqlite_sequence has no unique constraint, so SQLite accepts a second row for the same
        // table.
        sound_file(path, "INSERT INTO sqlite_sequence VALUES('movements', 10);");
    } else if (name == u"counter of a table without one") {
        sound_file(path, "INSERT INTO sqlite_sequence VALUES('users', 5);");
    } else if (name == u"counter of no table") {
        // A LIKE pattern "sqlite_%" would match this name too, so it must not pass for one of
        // SQLite's own tables.
        sound_file(path, "INSERT INTO sqlite_sequence VALUES('sqlite1extra', 5);");
    } else if (name == u"counter above the largest key") {
        // The newest movement was removed with its customer: its number is never given again.
        sound_file(path, "DELETE FROM movements WHERE id=2;");
    } else if (name == u"foreign key broken") {
        // Customer 77 does not exist. The insert moves the counter of movements along, so the
        // counter rule stays met and only the relation is broken.
        sound_file(path,
                   "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, "
                   "created_at) VALUES(77, '2020-03-01T00:00:00', 'Tahsilat', 5, 1, "
                   "'2020-03-01T00:00:00');");
    } else if (name == u"only admin inactive") {
        sound_file(path, "UPDATE users SET active=0;");
    } else if (name == u"amount 0" || name == u"fifth kind" || name == u"amount as real") {
        // One flaw for each tag: an amount of 0, an unknown kind, or 12.5, which SQLite keeps as a
        // real number even in an integer column.
        const QString row = name == u"amount 0"     ? "'Tahsilat', 0"
                            : name == u"fifth kind" ? "'Hediye', 100"
                                                    : "'Tahsilat', 12.5";
        sound_file(path, QStringLiteral("PRAGMA ignore_check_constraints=ON;"
                                        "INSERT INTO movements(customer_id, occurred_at, kind, "
                                        "amount, user_id, created_at) VALUES(1, "
                                        "'2020-03-01T00:00:00', %1, 1, '2020-03-01T00:00:00');")
                             .arg(row));
    } else if (name == u"legacy password") {
        // A password in plain text for an additional user. The administrator is left alone, so the
        // rule about an active administrator stays met.
        sound_file(path,
                   "INSERT INTO users(username, password, role, created_at) "
                   "VALUES('kasa', 'gizli123', 'user', '2020-01-01T00:00:00');");
    } else if (name == u"UTF-16 text") {
        {
            // The encoding can be chosen only while the database is empty and is fixed once
            // something is written, hence the table made and dropped again. The inner braces close
            // this connection before sound_file opens the same path.
            SqliteHandle h = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Connection c(h.get());
            c.script("PRAGMA encoding='UTF-16le'; CREATE TABLE x(y); DROP TABLE x; VACUUM;");
        }
        sound_file(path);
    } else if (name == u"hash with line feed") {
        // The hash in front of the line feed is sound. A regular expression ending in $ would let
        // it through, since $ also matches before a final line feed.
        sound_file(
            path, QStringLiteral("UPDATE users SET password='%1' || char(10);").arg(pin_hash('b')));
    } else if (name == u"upper-case hash") {
        sound_file(path, QStringLiteral("UPDATE users SET password='%1';")
                             .arg(pin_hash('b').replace("bbbb", "BBBB")));
    } else if (name == u"movement date not ISO") {
        sound_file(path, "UPDATE movements SET due_date='05.03.2024' WHERE id=1;");
    } else if (name == u"reminder date empty") {
        // Empty text is not NULL, so a NOT NULL column would take it. notify_at is sound, which
        // leaves event_at as the one wrong date.
        sound_file(path,
                   "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                   "created_at) VALUES(1, 'Ara', '', '2024-01-01T09:00:00', 1, "
                   "'2024-01-01T09:00:00');");
    } else if (name == u"image over the limit") {
        // Not Base64 either: the size rule must answer first, before any decoding.
        sound_file(path, QStringLiteral("INSERT INTO settings VALUES('logo_data', "
                                        "printf('%.*c', %1, '!'));")
                             .arg(MAX_IMAGE_SETTING_CHARS + 1));
    } else if (name == u"image not Base64") {
        sound_file(path, "INSERT INTO settings VALUES('banner_image_data', 'iVBOR*w0KGgo=');");
    } else if (name == u"image at the limit") {
        // In SQLite's printf, %.*c repeats a character as often as the argument says, so SQL
        // builds a text of exactly the permitted length. QString::arg fills in %1 and leaves %.*c
        // alone.
        sound_file(path, QStringLiteral("INSERT INTO settings VALUES('logo_data', "
                                        "printf('%.*c', %1, 'A'));")
                             .arg(MAX_IMAGE_SETTING_CHARS));
    } else if (name == u"sound file") {
        sound_file(path);
    } else if (name == u"white space differs") {
        // SQLite stores a CREATE statement as it was written, so the line breaks reach the file.
        // The row expects acceptance: the comparison of definitions must look past white space.
        QString customers = MIGRATIONS.at(1)[1];
        customers.replace(", ", ",\n      ").replace("( ", "(\n   ");
        make_file_at_version(path, SCHEMA_VERSION, sound_rows(SCHEMA_VERSION),
                             migrations_with(1, 1, customers));
    } else if (name.startsWith(u"version ")) {
        // "version " has eight characters, so mid(8) leaves the number: "version 2" gives 2. The
        // rows are those that suit that version.
        const int version = name.mid(8).toInt();
        make_file_at_version(path, version, sound_rows(version));
    } else {
        // QFAIL leaves only this helper, but it marks the test as failed, so a tag without a
        // branch cannot pass unnoticed.
        QFAIL(qPrintable("unknown case " + name));
    }
}

}  // namespace

class TestBackupValidation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Live> live_;

  private slots:
    // The folder comes first because the live data are created inside it.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        live_ = std::make_unique<Live>(dir_->filePath("data"));
    }
    // The reverse of init: the live database is closed before its folder is removed, as Windows
    // does not delete files that are open.
    void cleanup() {
        live_.reset();
        dir_.reset();
    }

    // Each tag is also the key that make_case looks up, so a row can be renamed only together with
    // its branch. Tags have to stay plain ASCII, because they are read back as Latin-1.
    void rules_refuse_with_their_message_data() {
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << NOT_FOUND;
        QTest::newRow("99 bytes") << NOT_FOUND;
        QTest::newRow("text file") << UNREADABLE;
        QTest::newRow("truncated") << UNREADABLE;
        QTest::newRow("bit flipped") << UNREADABLE;
        // The altered index definition would break the schema rule as well. Expecting the
        // integrity message fixes the order: integrity is checked before the schema.
        QTest::newRow("index out of step") << INTEGRITY;
        QTest::newRow("version 0") << VERSION;
        QTest::newRow("version 9") << VERSION;
        QTest::newRow("another program") << STRUCTURE;
        QTest::newRow("column missing") << STRUCTURE;
        QTest::newRow("extra index")
            << SCHEMA + " Uygulamanın oluşturmadığı indeks: \"idx_customer_code\".";
        QTest::newRow("changed constraint") << SCHEMA + " Tanımı farklı tablo: \"customers\".";
        QTest::newRow("trigger") << SCHEMA + " Uygulamanın oluşturmadığı tetikleyici: \"keep\".";
        QTest::newRow("view") << SCHEMA + " Uygulamanın oluşturmadığı görünüm: \"balances\".";
        QTest::newRow("table named like SQLite's")
            << SCHEMA + " Uygulamanın oluşturmadığı tablo: \"sqlite1extra\".";
        QTest::newRow("unique index named like SQLite's")
            << SCHEMA + " Uygulamanın oluşturmadığı indeks: \"sqliteXu\".";
        QTest::newRow("statistics table")
            << SCHEMA + " Uygulamanın oluşturmadığı tablo: \"sqlite_stat1\".";
        QTest::newRow("index missing") << SCHEMA + " Eksik indeks: \"idx_audit_date\".";
        QTest::newRow("counter at the largest key")
            << COUNTERS +
                   " \"movements\" tablosunun sayacı (9223372036854775807) geçerli bir "
                   "kayıt numarası değil.";
        QTest::newRow("counter one past the bound")
            << COUNTERS +
                   " \"movements\" tablosunun sayacı (9007199254740992) geçerli bir "
                   "kayıt numarası değil.";
        QTest::newRow("counter at the bound") << ACCEPTED;
        QTest::newRow("counter below the largest key")
            << COUNTERS +
                   " \"movements\" tablosunun sayacı (1) en büyük kayıt numarasından (2) "
                   "küçük.";
        QTest::newRow("counter negative on an empty table")
            << COUNTERS +
                   " \"reminders\" tablosunun sayacı (-5) geçerli bir kayıt numarası "
                   "değil.";
        QTest::newRow("counter as text")
            << COUNTERS + " \"movements\" tablosunun sayacı (2) geçerli bir kayıt numarası değil.";
        QTest::newRow("counter missing")
            << COUNTERS + " \"customers\" tablosunda kayıt var, ama sayaç kaydı yok.";
        QTest::newRow("counter twice")
            << COUNTERS + " \"movements\" tablosunun birden çok sayaç kaydı var.";
        QTest::newRow("counter of a table without one")
            << COUNTERS + " \"users\" için sayaç kaydı bulunamaz.";
        QTest::newRow("counter of no table")
            << COUNTERS + " \"sqlite1extra\" için sayaç kaydı bulunamaz.";
        QTest::newRow("counter above the largest key") << ACCEPTED;
        QTest::newRow("foreign key broken") << FOREIGN_KEYS;
        QTest::newRow("only admin inactive") << NO_ADMIN;
        QTest::newRow("amount 0") << FINANCIAL;
        QTest::newRow("fifth kind") << FINANCIAL;
        QTest::newRow("amount as real") << FINANCIAL;
        QTest::newRow("legacy password") << PASSWORDS;
        QTest::newRow("upper-case hash") << PASSWORDS;
        QTest::newRow("hash with line feed") << PASSWORDS;
        QTest::newRow("UTF-16 text") << UTF16;
        QTest::newRow("movement date not ISO")
            << QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"05.03.2024\".");
        QTest::newRow("reminder date empty")
            << QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"\".");
        QTest::newRow("image over the limit") << IMAGE_TOO_LARGE;
        QTest::newRow("image not Base64") << IMAGE_NOT_BASE64;
        QTest::newRow("image at the limit") << ACCEPTED;
        QTest::newRow("sound file") << ACCEPTED;
        QTest::newRow("white space differs") << ACCEPTED;
        // Older versions are accepted as they are, without being migrated first. The current
        // version is covered by the row "sound file".
        for (int version = 1; version < SCHEMA_VERSION; ++version)
            QTest::addRow("version %d", version) << ACCEPTED;
    }
    void rules_refuse_with_their_message() {
        QFETCH(QString, expected);
        const QString path = dir_->filePath("candidate.backup");
        make_case(QString::fromLatin1(QTest::currentDataTag()), path);
        const QByteArray before = file_bytes(path);
        Backups backups(live_->service());

        QCOMPARE(refusal_of([&] { backups.validate(path); }), expected);
        // Validation may only read: the candidate must be the same byte for byte, whether it was
        // refused or accepted.
        QCOMPARE(file_bytes(path), before);
        if (expected == ACCEPTED) {
            QCOMPARE(backups.validate(path), QFileInfo(path).canonicalFilePath());
            return;
        }
        // A restore of the same file stops at the same rule, before any copy is taken.
        const QString held = live_->contents();
        QCOMPARE(refusal_of([&] { backups.restore(path); }), expected);
        QCOMPARE(live_->contents(), held);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        QVERIFY(live_->service().user().has_value());
        QVERIFY(!QDir(live_->path("safety-backups")).exists());
    }

    // The bytes are those of a backup that create has just finished, so only the name ending in
    // .partial can lead to the refusal, which reads as if there were no file.
    void partial_file_is_never_accepted() {
        // A copy that a crash left under its temporary name, even one that is complete.
        Backups backups(live_->service());
        const QString finished = backups.create();
        const QString partial = QFileInfo(finished).absolutePath() +
                                "/KORVA_CARI_OTOMATIK_2024-03-05_143000_000000.partial";
        QVERIFY(QFile::copy(finished, partial));
        const QString held = live_->contents();
        QCOMPARE(refusal_of([&] { backups.validate(partial); }), NOT_FOUND);
        QCOMPARE(refusal_of([&] { backups.restore(partial); }), NOT_FOUND);
        QCOMPARE(live_->contents(), held);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
    }

    void wal_mode_backup_leaves_its_folder_as_it_was_data() {
        QTest::addColumn<bool>("read_only");
        QTest::newRow("writable folder") << false;
        QTest::newRow("read-only folder") << true;
    }
    void wal_mode_backup_leaves_its_folder_as_it_was() {
        QFETCH(bool, read_only);
        const QString folder = dir_->filePath("medium");
        const QString path = folder + "/wal.backup";
        wal_mode_file(path);
        const QByteArray bytes = file_bytes(path);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
        const QFileDevice::Permissions writable = QFile::permissions(folder);
        // Read and execute rights let the folder be listed and entered, but no -wal or -shm file
        // can be created in it.
        if (read_only)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Backups backups(live_->service());
        const QString refusal = refusal_of([&] { backups.validate(path); });
        // The rights go back before the first comparison. A failing QCOMPARE leaves the function
        // at once, and a folder still read-only would keep the temporary folder from being
        // removed.
        QFile::setPermissions(folder, writable);

        QCOMPARE(refusal, ACCEPTED);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(file_bytes(path), bytes);
    }

    void backup_is_read_without_creating_companions() {
        // A folder in place of the shared-memory file: whoever tries to create or open it
        // fails, as on a medium where nothing can be written, even with rights that no folder
        // permission stops.
        const QString path = dir_->filePath("kilitli/wal.backup");
        wal_mode_file(path);
        QVERIFY(QDir().mkpath(path + "-shm"));
        Backups backups(live_->service());
        QCOMPARE(refusal_of([&] { backups.validate(path); }), ACCEPTED);
        // The blocking folder is still there and nothing has joined it, so the file was read
        // without its shared-memory companion.
        QCOMPARE(QDir(dir_->filePath("kilitli")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"wal.backup", "wal.backup-shm"}));
    }

    // A data file that an earlier restore left with a counter at its end: the copies of it are
    // refused, so that no backup passes the damage on as sound.
    void damaged_live_file_gives_no_backup() {
        live_->db().transaction([](Connection& c) {
            c.exec("UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='movements'");
        });
        Backups backups(live_->service());
        QCOMPARE(refusal_of([&] { backups.create(std::nullopt, AUTO_DB_PREFIX, true); }),
                 COUNTERS +
                     " \"movements\" tablosunun sayacı (9223372036854775807) geçerli bir "
                     "kayıt numarası değil.");
        // The refused copy is gone under its temporary name as well as its final one, since any
        // file left in the folder would be listed.
        QCOMPARE(QDir(backups.folder()).entryList(QDir::Files), QStringList());
    }

    // Signed out, validation still works. The path with its detours comes back in canonical form,
    // so different spellings of one file give the same result.
    void validation_needs_no_user_and_gives_canonical_path() {
        sound_file(dir_->filePath("a/b.backup"));
        live_->service().sign_out();
        Backups backups(live_->service());
        QCOMPARE(backups.validate(dir_->filePath("a/../a/./b.backup")),
                 QFileInfo(dir_->filePath("a/b.backup")).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(TestBackupValidation)
#include "test_backup_validation.moc"
