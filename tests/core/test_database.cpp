/*
 * Exercises opening a data file through Database: creating a new one, upgrading an older one,
 * repairing customers without a company, and refusing files that are newer, unrecognised or
 * damaged. Files in a given state are built with a raw SQLite handle and the migration statements,
 * then closed before Database opens them. The outcome is checked through queries, through the
 * snapshot folder and log, or by comparing the file's bytes before and after. Further tests cover
 * transactions, the wording of storage errors, and the table constraints. The tests share one
 * temporary folder, which is emptied after each run, so none may rely on files left by another.
 */
#include "core/database.h"
#include "core/error.h"
#include "core/log.h"

#include <QtTest>

#include <sqlite3.h>

using namespace zembra;

namespace {

// Trims the ends and turns each inner run of white space into one space, so definitions that
// differ only in line breaks or indentation compare equal.
QString collapse(QString sql) { return sql.simplified(); }

// A data file as an older program version left it: migrations 1..version, then `setup`.
void make_file_at_version(const QString& path, int version, const QString& setup = {}) {
    // Creates the file when it is missing but not its folder, so callers make the data folder
    // first.
    SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Connection c(handle.get());
    // Replays the steps in ascending order, since later migrations alter tables that earlier ones
    // create.
    for (int v = 1; v <= version; ++v)
        c.script(MIGRATIONS.at(v).join(QStringLiteral(";\n")) + u';');
    c.script(QStringLiteral("PRAGMA user_version=%1;").arg(version));
    if (!setup.isEmpty()) c.script(setup);
    c.clear_cache();
}

// type, name and collapsed definition of every stored object that has a definition
QStringList definitions(sqlite3* handle) {
    Connection c(handle);
    // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY have a NULL sql and are left
    // out by the query. Sorting by name keeps the list independent of the order of creation.
    QStringList result;
    for (const Record& row : c.rows(QStringLiteral(
             "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name")))
        result << row.text("type") + u'|' + row.text("name") + u'|' + collapse(row.text("sql"));
    c.clear_cache();
    return result;
}

// Gives the snapshot file names in name order. A folder that does not exist gives an empty list,
// the same as an empty folder.
QStringList snapshots(const QString& folder) {
    return QDir(folder + QStringLiteral("/migration-backups"))
        .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here ends only this helper, not the test that called it; the failure is still
// recorded. The folder must already exist, because QFile does not create it.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Turns one byte of the file at `offset` into `value`.
void damage(const QString& path, qint64 offset, char value) {
    // The whole file is read, changed and written back, so no connection may have it open, and
    // `offset` must lie inside the file.
    QByteArray bytes = file_bytes(path);
    bytes[offset] = value;
    write_bytes(path, bytes);
}

// The message of the refusal that opening the file raises, or "(opened)".
QString refusal_of_opening(const QString& path) {
    // Only UserError is turned into text; another exception type passes through and fails the
    // calling test. When opening succeeds, the Database is closed again at the end of the try
    // block, before the return.
    try {
        Database db(path);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("(opened)");
}

QString read_text(const QString& path) {
    return QString::fromUtf8(file_bytes(path));
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after each run,
// including each data row. A slot whose name ends in _data fills the table that the slot of the
// same name reads with QFETCH. One object serves the whole run, so dir_ and path_ are shared.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

private slots:
    // Only the path is set here; the data folder is not created. Tests that start with Database
    // leave that to it, while tests that prepare a file themselves call mkpath first.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("data/cari.sqlite3"));
    }
    // Removes the temporary folder itself along with its contents. The next test gets it back
    // through mkpath or Database, since both create missing parent folders.
    void cleanup() { QDir(dir_.path()).removeRecursively(); }

    void new_file_has_current_schema_and_one_default_company() {
        Database db(path_);
        QCOMPARE(db.connection().scalar("PRAGMA user_version").toInt(), SCHEMA_VERSION);
        QCOMPARE(db.connection().scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        // SQLite keeps foreign key enforcement per connection, not in the file, so this has to be
        // asked on the connection that Database opened.
        QCOMPARE(db.connection().scalar("PRAGMA foreign_keys").toInt(), 1);
        const Records companies = db.rows("SELECT * FROM companies");
        QCOMPARE(companies.size(), size_t(1));
        QCOMPARE(companies[0].text("name"), QStringLiteral("İşletmeniz"));
        QCOMPARE(companies[0].text("company"), QStringLiteral("İşletmeniz"));
        QCOMPARE(companies[0].integer("active"), 1);
        QCOMPARE(companies[0].integer("is_default"), 1);
        for (const char* table : {"users", "customers", "settings", "audit"})
            QCOMPARE(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
        // A new file has no earlier data to preserve, so creating the schema must not leave a
        // snapshot folder.
        QVERIFY(!QDir(dir_.filePath("data/migration-backups")).exists());
    }

    // Builds the schema twice, once through Database and once by replaying the migrations in
    // memory, and compares what SQLite stored. ALTER TABLE rewrites the stored text, but it does
    // so the same way on both sides, so altered tables can be compared too.
    void stored_definitions_are_the_migration_statements() {
        Database db(path_);
        SqliteHandle memory = open_sqlite(":memory:", SQLITE_OPEN_READWRITE);
        Connection replay(memory.get());
        for (const auto& [version, statements] : MIGRATIONS)
            replay.script(statements.join(QStringLiteral(";\n")) + u';');
        replay.clear_cache();
        QCOMPARE(definitions(db.connection().handle()), definitions(memory.get()));

        // Objects that no later migration alters are stored exactly as written.
        const QStringList stored = definitions(db.connection().handle());
        // The leading '|' makes the match cover the whole definition and not just its tail. The
        // stored text is collapsed but the statement is not, so statements picked here must be
        // written without line breaks or double spaces.
        for (const auto& [version, statements] : MIGRATIONS)
            for (const QString& statement : statements)
                if (statement.startsWith("CREATE INDEX") || statement.startsWith("CREATE UNIQUE") ||
                    statement.contains("TABLE settings") || statement.contains("TABLE audit"))
                    QVERIFY2(std::any_of(stored.begin(), stored.end(),
                                         [&](const QString& s) { return s.endsWith(u'|' + statement); }),
                             qPrintable(statement));
    }

    void reopening_current_file_changes_nothing() {
        { Database db(path_); }
        // The inner block has closed the database by now. SQLite moves the write-ahead log into
        // the main file when the last connection closes, so these bytes hold the complete state.
        const QByteArray before = file_bytes(path_);
        { Database db(path_); }
        QCOMPARE(file_bytes(path_), before);
        QVERIFY(!QDir(dir_.filePath("data/migration-backups")).exists());
        // A third opening must still find one company, which shows that the default company is not
        // added again each time.
        Database db(path_);
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM companies").toInt(), 1);
    }

    void newer_file_is_refused_untouched() {
        QDir().mkpath(dir_.filePath("data"));
        {
            SqliteHandle h = open_sqlite(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Connection c(h.get());
            // Version 9 is one above the 8 that the migration tests expect. The single foreign
            // table would show up in the byte comparison if a migration had touched the file.
            c.script("CREATE TABLE future(x); INSERT INTO future VALUES(1); PRAGMA user_version=9;");
        }
        const QByteArray before = file_bytes(path_);
        try {
            Database db(path_);
            QFAIL("a newer file was opened");
        } catch (const UserError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Bu veritabanı daha yeni bir uygulama sürümü gerektiriyor."));
        }
        // Switching a file to WAL changes bytes in its header, so equal bytes also show that the
        // version was checked before the journal mode was set.
        QCOMPARE(file_bytes(path_), before);
        QVERIFY(!QFile::exists(path_ + "-wal"));
    }

    void negative_version_is_refused_untouched() {
        QDir().mkpath(dir_.filePath("data"));
        // The file is a complete version 8 file; the setup runs last, so -3 replaces the 8. The
        // version number alone is therefore the reason for the refusal.
        make_file_at_version(path_, 8, "INSERT INTO settings VALUES('company', 'Acar');"
                                       "PRAGMA user_version=-3;");
        const QByteArray before = file_bytes(path_);
        QCOMPARE(refusal_of_opening(path_),
                 QStringLiteral("Bu veritabanı bu uygulama sürümüyle açılamaz; şema sürümü (-3) "
                                "tanınmıyor."));
        QCOMPARE(file_bytes(path_), before);
        QVERIFY(!QFile::exists(path_ + "-wal"));
        QVERIFY(!QDir(dir_.filePath("data/migration-backups")).exists());
    }

    // The two rows fail at different points: plain text has no SQLite header at all, while the
    // second file has a valid header and a schema that cannot be parsed. Both must lead to the
    // same sentence for the user.
    void damaged_file_is_named_with_the_backups_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("sqlite_text");
        QTest::newRow("not a database") << "text" << "file is not a database";
        QTest::newRow("schema malformed") << "schema" << "malformed database schema";
    }
    void damaged_file_is_named_with_the_backups() {
        QFETCH(QString, damage);
        QFETCH(QString, sqlite_text);
        const QString data = dir_.filePath("data");
        QDir().mkpath(data + "/Yedekler");
        QDir().mkpath(data + "/fallback-backups");
        if (damage == u"text") {
            write_bytes(path_, QByteArray("Bu bir veri dosyası değil.\n").repeated(400));
        } else {
            // writable_schema allows a direct update of sqlite_master. The broken CREATE text does
            // no harm on this connection, which has already parsed its schema; it is met when the
            // next connection reads the schema.
            make_file_at_version(path_, 8,
                                 "PRAGMA writable_schema=ON; UPDATE sqlite_master SET "
                                 "sql='CREATE TABL customers(' WHERE name='customers';");
        }
        const QByteArray before = file_bytes(path_);
        const QString log_path = dir_.filePath("korva.log");
        // The log is attached only around the opening, so SQLite's message found in it comes from
        // this refusal. It is detached before the log file is read.
        log::attach(log_path, 1000000, 1);
        const QString refusal = refusal_of_opening(path_);
        log::detach();

        // The three paths are passed to one arg() call, which replaces the markers in a single
        // pass, so a '%1' inside a path would not be taken for a marker. Both backup folders were
        // created above because the sentence names folders that exist.
        QCOMPARE(refusal,
                 QStringLiteral("Veri dosyası okunamıyor; dosya bozulmuş veya bir veri dosyası "
                                "değil: %1. Yedekleriniz şu klasörlerde: %2, %3.")
                     .arg(QDir::toNativeSeparators(path_),
                          QDir::toNativeSeparators(data + "/Yedekler"),
                          QDir::toNativeSeparators(data + "/fallback-backups")));
        QCOMPARE(file_bytes(path_), before);
        QVERIFY2(read_text(log_path).contains(sqlite_text), qPrintable(read_text(log_path)));
    }

    void damaged_file_without_backup_folders_says_where_to_look() {
        // Only the data folder is made, with no backup folder in it, which selects the other
        // ending of the message.
        QDir().mkpath(dir_.filePath("data"));
        write_bytes(path_, QByteArray(8192, 'x'));
        QVERIFY(refusal_of_opening(path_).endsWith(
            QStringLiteral("Veri klasöründe yedek klasörü bulunamadı; yedeklerinizi seçtiğiniz "
                           "yedek klasöründe arayın.")));
    }

    void storage_failures_reach_the_user_in_turkish_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("disk full")
            << SQLITE_FULL
            << "Diskte yeterli boş yer yok; işlem tamamlanamadı. Diskte yer açıp yeniden deneyin.";
        QTest::newRow("malformed")
            << SQLITE_CORRUPT
            << "Veri dosyası okunamıyor; dosya bozulmuş olabilir. Son yedeğinizi geri yüklemeniz "
               "gerekebilir.";
        // This is an extended code: 517 is 5 + 2 * 256, and its low byte 5 is SQLITE_BUSY. The
        // sentence must follow from the low byte. The unique row works the same way: 2067 is 19 +
        // 8 * 256, with 19 being SQLITE_CONSTRAINT.
        QTest::newRow("extended busy")
            << SQLITE_BUSY_SNAPSHOT
            << "Veri dosyası şu anda başka bir işlem tarafından kullanılıyor; biraz sonra yeniden "
               "deneyin.";
        QTest::newRow("unique")
            << SQLITE_CONSTRAINT_UNIQUE
            << "Kayıt veri dosyasının kurallarına uymadığı için kaydedilmedi.";
    }
    void storage_failures_reach_the_user_in_turkish() {
        QFETCH(int, code);
        QFETCH(QString, sentence);
        // The user's sentence drops the number, while the detail keeps the full extended code, so
        // 517 gives "SQLite 517: " followed by SQLite's text.
        const DatabaseError error(code, QString::fromUtf8(sqlite3_errstr(code)));
        QCOMPARE(failure_message(error), sentence);
        // The log keeps SQLite's own words.
        QCOMPARE(failure_detail(error), QStringLiteral("SQLite %1: %2")
                                            .arg(code)
                                            .arg(QString::fromUtf8(sqlite3_errstr(code))));
    }

    void failed_transaction_leaves_nothing() {
        Database db(path_);
        // The first two inserts succeed and the third breaks the unique key. A count of 0
        // afterwards shows that the whole transaction was rolled back, not just the failing
        // statement.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.transaction([](Connection& c) {
            c.exec("INSERT INTO settings(key, value) VALUES('a', '1')");
            c.exec("INSERT INTO settings(key, value) VALUES('b', '2')");
            c.exec("INSERT INTO settings(key, value) VALUES('a', 'duplicate')");
        }));
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM settings").toInt(), 0);
        // The same must hold when the exception comes from the callback's own code and no SQL
        // statement has failed.
        QVERIFY_THROWS_EXCEPTION(UserError, db.transaction([](Connection& c) {
            c.exec("INSERT INTO settings(key, value) VALUES('c', '3')");
            throw UserError("refused");
        }));
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM settings").toInt(), 0);

        // The callback's return value is handed through by transaction(). Reading the row through
        // a second Database proves the commit, since another connection cannot see uncommitted
        // changes.
        const int answer = db.transaction([](Connection& c) {
            c.exec("INSERT INTO settings(key, value) VALUES('d', '4')");
            return 42;
        });
        QCOMPARE(answer, 42);
        Database other(path_);
        QCOMPARE(other.one("SELECT value FROM settings WHERE key='d'")->text("value"), QStringLiteral("4"));
    }

    void transactions_do_not_nest() {
        Database db(path_);
        // The inner call throws before its insert can count, and the exception also ends the outer
        // transaction.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, db.transaction([&](Connection&) {
            db.transaction([](Connection& c) { c.exec("INSERT INTO settings VALUES('x','y')"); });
        }));
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM settings").toInt(), 0);
        // A further transaction must work, which shows that the refused nesting left none open on
        // the connection.
        db.transaction([](Connection& c) { c.exec("INSERT INTO settings VALUES('x','y')"); });
    }

    void older_versions_migrate_with_snapshot_data() {
        QTest::addColumn<int>("version");
        // Gives one row for each version below the current one: 1 to 7 when SCHEMA_VERSION is 8.
        for (int v = 1; v < SCHEMA_VERSION; ++v) QTest::addRow("from %d", v) << v;
    }
    void older_versions_migrate_with_snapshot() {
        QFETCH(int, version);
        QDir().mkpath(dir_.filePath("data"));
        make_file_at_version(path_, version);
        { Database db(path_); QCOMPARE(db.connection().scalar("PRAGMA user_version").toInt(), 8); }
        const QStringList taken = snapshots(dir_.filePath("data"));
        QCOMPARE(taken.size(), 1);
        // The old version is part of the name: a file upgraded from 3 gives PRE_UPDATE_3_ followed
        // by groups of 8, 6 and 6 digits and the .backup ending.
        QVERIFY2(QRegularExpression(QStringLiteral("^PRE_UPDATE_%1_\\d{8}_\\d{6}_\\d{6}\\.backup$").arg(version))
                     .match(taken[0]).hasMatch(), qPrintable(taken[0]));
        SqliteHandle snapshot = open_sqlite(dir_.filePath("data/migration-backups/" + taken[0]), SQLITE_OPEN_READONLY);
        Connection c(snapshot.get());
        // The copy still carries the old version, so it was taken before the migrations ran.
        QCOMPARE(c.scalar("PRAGMA user_version").toInt(), version);
        c.clear_cache();
        { Database again(path_); }
        // The file is current by now, so a second opening must add no further snapshot.
        QCOMPARE(snapshots(dir_.filePath("data")).size(), 1);
    }

    void default_company_takes_old_business_settings() {
        QDir().mkpath(dir_.filePath("data"));
        // The users row names no columns, so its ten values must match the layout of that table at
        // version 5. The spaces around company and address are deliberate: the checks below expect
        // the name trimmed and the address kept as it was.
        make_file_at_version(path_, 5, QStringLiteral(
            "INSERT INTO settings VALUES('company', '  Acar Ticaret  ');"
            "INSERT INTO settings VALUES('address', ' Çarşı 5 ');"
            "INSERT INTO settings VALUES('phone', '0212');"
            "INSERT INTO settings VALUES('tax', 'VD 123');"
            "INSERT INTO users VALUES(1, 'a', 'x', 'admin', 0, 1, 0, NULL, '2020-01-01T00:00:00', 'pin');"
            "INSERT INTO customers(code, title, created_at) VALUES('C1', 'Bir', 'x'), ('C2', 'İki', 'x');"
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, created_at) "
            "  VALUES(1, 'x', 'Borçlandır', 500, 1, 'x');"
            "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, created_at, expected_amount) "
            "  VALUES(1, 'Ödeme sözü', 'x', 'x', 1, 'x', 500);"));
        Database db(path_);
        const Record company = *db.one("SELECT * FROM companies");
        QCOMPARE(company.text("name"), QStringLiteral("Acar Ticaret"));
        QCOMPARE(company.text("company"), QStringLiteral("Acar Ticaret"));
        QCOMPARE(company.text("address"), QStringLiteral(" Çarşı 5 "));
        QCOMPARE(company.text("phone"), QStringLiteral("0212"));
        // The old settings hold no email, and the missing value reads as an empty text.
        QCOMPARE(company.text("email"), QString());
        QCOMPARE(company.text("tax"), QStringLiteral("VD 123"));
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM customers WHERE company_id=?", {company["id"]}).toInt(), 2);
        // The collection backfill belongs to files below version 5 only.
        QCOMPARE(db.connection().scalar("SELECT is_collection FROM reminders").toInt(), 0);
    }

    void blank_company_setting_gives_default_name() {
        QDir().mkpath(dir_.filePath("data"));
        // The name is tested after trimming: three spaces leave nothing, so the default name is
        // used just as if the setting were missing.
        make_file_at_version(path_, 2, QStringLiteral(
            "INSERT INTO settings VALUES('company', '   ');"
            "INSERT INTO customers(code, title, created_at) VALUES('C1', 'Bir', 'x');"));
        Database db(path_);
        QCOMPARE(db.one("SELECT name FROM companies")->text("name"), QStringLiteral("İşletmeniz"));
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM customers WHERE company_id IS NULL").toInt(), 0);
    }

    void collection_backfill_flags_promises_with_open_balance() {
        QDir().mkpath(dir_.filePath("data"));
        // Customer 1 owes 1000 - 300 = 700, customer 2 has no movements, and customer 3 stands at
        // 100 - 400 = -300. Reminder 4 is tied to a movement and reminder 5 has no matching word
        // in its title, so neither is treated as a promise.
        make_file_at_version(path_, 3, QStringLiteral(
            "INSERT INTO users VALUES(1, 'a', 'x', 'admin', 0, 1, 0, NULL, 'x', 'pin');"
            "INSERT INTO customers(id, code, title, created_at) VALUES(1, 'C1', 'Borçlu', 'x'), "
            "  (2, 'C2', 'Sıfır', 'x'), (3, 'C3', 'Alacaklı', 'x');"
            "INSERT INTO movements(id, customer_id, occurred_at, kind, amount, user_id, created_at) VALUES"
            "  (1, 1, 'x', 'Borçlandır', 1000, 1, 'x'), (2, 1, 'x', 'Tahsilat', 300, 1, 'x'),"
            "  (3, 3, 'x', 'Borçlandır', 100, 1, 'x'), (4, 3, 'x', 'Alacaklandır', 400, 1, 'x'),"
            "  (5, 1, 'x', 'Ödeme', 5000, 1, 'x');"
            "UPDATE movements SET deleted_at='x' WHERE id=5;"
            "INSERT INTO reminders(id, customer_id, title, event_at, notify_at, user_id, created_at, movement_id) VALUES"
            "  (1, 1, 'ÖDEME SÖZÜ', 'x', 'x', 1, 'x', NULL),"
            "  (2, 2, 'ÖDEME SÖZÜ', 'x', 'x', 1, 'x', NULL),"
            "  (3, 3, 'Tahsil edilecek', 'x', 'x', 1, 'x', NULL),"
            "  (4, 1, 'Ödeme vadesi', 'x', 'x', 1, 'x', 1),"
            "  (5, 1, 'Toplantı', 'x', 'x', 1, 'x', NULL);"));
        Database db(path_);
        QCOMPARE(db.connection().scalar("PRAGMA user_version").toInt(), 8);
        const Records reminders = db.rows("SELECT id, expected_amount, is_collection FROM reminders ORDER BY id");
        // Movement 5 over 5000 is marked deleted; counting it would move the amount away from 700.
        // The title in capitals, with Turkish letters, is still recognised.
        QCOMPARE(reminders[0].integer("expected_amount"), 700);   // deleted movement left out
        QCOMPARE(reminders[0].integer("is_collection"), 1);
        QCOMPARE(reminders[1].integer("expected_amount"), 0);
        QCOMPARE(reminders[1].integer("is_collection"), 0);
        QCOMPARE(reminders[2].integer("expected_amount"), 0);     // credits exceed debits: not negative
        QCOMPARE(reminders[2].integer("is_collection"), 0);
        QVERIFY(reminders[3].is_null("expected_amount"));         // automatic reminder untouched
        QCOMPARE(reminders[3].integer("is_collection"), 0);
        QCOMPARE(reminders[4].integer("is_collection"), 0);       // no collection word
    }

    void snapshot_that_cannot_be_written_stops_migration() {
        QDir().mkpath(dir_.filePath("data"));
        make_file_at_version(path_, 6);
        // A plain file takes the name that the snapshot folder needs, so the folder cannot be
        // created and no snapshot can be written.
        QFile blocker(dir_.filePath("data/migration-backups"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(std::exception, Database db(path_));
        SqliteHandle h = open_sqlite(path_, SQLITE_OPEN_READONLY);
        Connection c(h.get());
        // Still 6: without a snapshot no migration step may have been committed.
        QCOMPARE(c.scalar("PRAGMA user_version").toInt(), 6);
        c.clear_cache();
    }

    void snapshot_stopped_by_damage_stops_migration() {
        QDir().mkpath(dir_.filePath("data"));
        // With 4096-byte pages, page 1 covers offsets 0 to 4095, so the byte at 4096 changed below
        // is the first of page 2, where SQLite keeps the page type.
        make_file_at_version(path_, 6);
        // The first table's root page (page 2) gets a page type that does not exist: reading
        // the header and switching the journal still work, the check of the copy does not.
        damage(path_, 4096, char(0xff));
        const QString log_path = dir_.filePath("korva.log");
        log::attach(log_path, 1000000, 1);
        const QString refusal = refusal_of_opening(path_);
        log::detach();

        QCOMPARE(refusal,
                 QStringLiteral("Şema güvenlik yedeği doğrulanamadı; güncelleme yapılmadı."));
        QVERIFY2(read_text(log_path).contains("database disk image is malformed"),
                 qPrintable(read_text(log_path)));
        SqliteHandle h = open_sqlite(path_, SQLITE_OPEN_READONLY);
        Connection c(h.get());
        // The version is stored in the header on page 1, so it can still be read although page 2
        // is damaged.
        QCOMPARE(c.scalar("PRAGMA user_version").toInt(), 6);
        c.clear_cache();
    }

    // Each setup runs after three customers without a company have been inserted. The last row
    // gives C3 to a second company beforehand, to tell filling a gap apart from overwriting a
    // choice.
    void customers_left_without_company_are_given_one_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("companies");
        // What a failed default-company step of an upgrade left behind.
        QTest::newRow("no company at all")
            << "INSERT INTO settings VALUES('company', 'Acar Ticaret');"
            << "Acar Ticaret" << 1;
        QTest::newRow("no company and no customer") << "DELETE FROM customers;"
                                                    << "İşletmeniz" << 1;
        QTest::newRow("default company exists")
            << "INSERT INTO companies(id, name, is_default, created_at) VALUES(1, 'Ana', 1, 'x'),"
               " (2, 'Şube', 0, 'x'); UPDATE customers SET company_id=2 WHERE code='C3';"
            << "Ana" << 2;
    }
    void customers_left_without_company_are_given_one() {
        QFETCH(QString, setup);
        QFETCH(QString, company);
        QFETCH(int, companies);
        QDir().mkpath(dir_.filePath("data"));
        // The file already has the current version, so no migration is due; the company has to be
        // assigned by a step that also runs on current files.
        make_file_at_version(path_, SCHEMA_VERSION,
                             "INSERT INTO customers(code, title, created_at) VALUES('C1', 'Bir', "
                             "'x'), ('C2', 'İki', 'x'), ('C3', 'Üç', 'x');" + setup);
        {
            Database db(path_);
            QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM companies").toInt(), companies);
            const Record chosen = *db.one("SELECT * FROM companies WHERE is_default=1");
            QCOMPARE(chosen.text("name"), company);
            QCOMPARE(db.connection()
                         .scalar("SELECT COUNT(*) FROM customers WHERE company_id IS NULL")
                         .toInt(),
                     0);
            // With two companies, C3 must stay with company 2 and not be moved to the default one.
            if (companies == 2)
                QCOMPARE(db.connection()
                             .scalar("SELECT company_id FROM customers WHERE code='C3'")
                             .toInt(),
                         2);
        }
        // Once repaired, a later opening changes nothing.
        const QByteArray repaired = file_bytes(path_);
        { Database db(path_); }
        // The block above closed its Database before the bytes were taken, so a difference here
        // could only come from the later opening.
        QCOMPARE(file_bytes(path_), repaired);
    }

    void table_rules_refuse_bad_rows_data() {
        QTest::addColumn<QString>("sql");
        // A valid movement apart from its kind and amount, so each row built from it breaks one
        // rule. %1 goes in as SQL text and therefore brings its own quotes.
        const QString movement = QStringLiteral(
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, created_at) "
            "VALUES(1, 'x', %1, %2, 1, 'x')");
        QTest::newRow("zero amount") << movement.arg("'Borçlandır'", "0");
        QTest::newRow("negative amount") << movement.arg("'Borçlandır'", "-1");
        // The largest amount accepted is 999999999999, which table_rules_accept_good_rows stores;
        // this is one more.
        QTest::newRow("one above the limit") << movement.arg("'Borçlandır'", "1000000000000");
        QTest::newRow("real amount") << movement.arg("'Borçlandır'", "1.5");
        QTest::newRow("text amount") << movement.arg("'Borçlandır'", "'abc'");
        QTest::newRow("fifth kind") << movement.arg("'Virman'", "100");
        // The kind and amount are valid here; only the customer number becomes 99, so the refusal
        // depends on foreign keys being enforced.
        QTest::newRow("unknown customer") << movement.arg("'Borçlandır'", "100").replace("VALUES(1,", "VALUES(99,");
        // Opening the new file has already created a default company, so this would be the second.
        QTest::newRow("second default company")
            << "INSERT INTO companies(name, is_default, created_at) VALUES('B', 1, 'x')";
        QTest::newRow("user name differing in case")
            << "INSERT INTO users(username, password, role, created_at) VALUES('ADMIN', 'x', 'user', 'x')";
        QTest::newRow("unknown role")
            << "INSERT INTO users(username, password, role, created_at) VALUES('z', 'x', 'root', 'x')";
        QTest::newRow("negative credit limit")
            << "INSERT INTO customers(code, title, credit_limit, created_at) VALUES('C9', 'T', -1, 'x')";
    }
    void table_rules_refuse_bad_rows() {
        QFETCH(QString, sql);
        Database db(path_);
        // Gives the bad rows an existing user 1 and customer 1 to refer to, so they fail for the
        // rule they name and not for a missing parent. Company 1 is the one that opening created.
        db.connection().script(
            "INSERT INTO users(id, username, password, role, created_at) VALUES(1, 'admin', 'x', 'admin', 'x');"
            "INSERT INTO customers(id, code, title, created_at, company_id) VALUES(1, 'C1', 'T', 'x', 1);");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.connection().exec(sql));
    }

    // The counterpart to the refusals: values just inside the limits must pass. 'ilker' and
    // 'İlker' count as different names although 'admin' and 'ADMIN' collide, so case is ignored
    // for ASCII letters but not for 'İ'. Several companies may have is_default 0.
    void table_rules_accept_good_rows() {
        Database db(path_);
        db.connection().script(
            "INSERT INTO users(id, username, password, role, created_at) VALUES(1, 'ilker', 'x', 'admin', 'x');"
            "INSERT INTO users(username, password, role, created_at) VALUES('İlker', 'x', 'user', 'x');"
            "INSERT INTO companies(name, is_default, created_at) VALUES('B', 0, 'x'), ('C', 0, 'x');"
            "INSERT INTO customers(id, code, title, created_at, company_id) VALUES(1, 'C1', 'T', 'x', 1);"
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, created_at) "
            "VALUES(1, 'x', 'Ödeme', 999999999999, 1, 'x');");
        QCOMPARE(db.connection().scalar("SELECT COUNT(*) FROM movements").toInt(), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
