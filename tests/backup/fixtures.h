#pragma once

#include "backup/backup.h"
#include "backup/validation.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/error.h"
#include "core/service.h"
#include "support/refusal.h"

#include <QtTest>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace backup_test {

using namespace zembra;

// A PIN hash of the stored form (its PIN does not matter here).
inline QString pin_hash(char salt = 'a') {
    return QStringLiteral("pbkdf2_sha256$600000$") + QString(32, QChar::fromLatin1(salt)) + u'$' +
           QString(64, u'0');
}

using testing::refusal_of;

inline qint64 add_user(Database& db, const QString& name, const QString& role, int active = 1) {
    return db.transaction([&](Connection& c) {
        return c.insert(
            "INSERT INTO users(username, password, role, active, created_at, "
            "credential_kind) VALUES(?, ?, ?, ?, '2024-01-01T00:00:00', 'pin')",
            {name, pin_hash(), role, active});
    });
}

inline qint64 add_customer(Database& db, const QString& code, const QString& title,
                           qint64 company_id = 1) {
    return db.transaction([&](Connection& c) {
        return c.insert(
            "INSERT INTO customers(code, title, created_at, company_id) "
            "VALUES(?, ?, '2024-01-01T00:00:00', ?)",
            {code, title, company_id});
    });
}

inline qint64 add_movement(Database& db, qint64 customer, const QString& kind, qint64 amount,
                           const QString& occurred_at = QStringLiteral("2024-02-01T10:00:00"),
                           const QVariant& due_date = QVariant()) {
    return db.transaction([&](Connection& c) {
        const qint64 user = c.scalar("SELECT MIN(id) FROM users").toLongLong();
        return c.insert(
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, "
            "created_at, due_date) VALUES(?, ?, ?, ?, ?, ?, ?)",
            {customer, occurred_at, kind, amount, user, occurred_at, due_date});
    });
}

// Every row of every table but `skipped`, in a fixed order: two equal texts mean equal
// contents.
inline QString contents(sqlite3* handle, const QStringList& skipped = {}) {
    Connection c(handle);
    QString text;
    for (const Record& table : c.rows("SELECT name FROM sqlite_master WHERE type='table' "
                                      "AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        if (skipped.contains(table.text("name"))) continue;
        text += table.text("name") + u'\n';
        for (const Record& row : c.rows(
                 QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table.text("name")))) {
            for (const QVariant& value : row.values()) text += value.toString() + u'|';
            text += u'\n';
        }
    }
    c.clear_cache();
    return text;
}

inline QString integrity(sqlite3* handle) {
    Connection c(handle);
    QStringList result;
    for (const Record& row : c.rows("PRAGMA integrity_check")) result << row.values()[0].toString();
    c.clear_cache();
    return result.join(u'\n');
}

// A data file as an older program version left it: migrations 1..version, then `setup`.
inline void make_file_at_version(const QString& path, int version, const QString& setup = {},
                                 const std::map<int, QStringList>& migrations = MIGRATIONS) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Connection c(handle.get());
    for (int v = 1; v <= version; ++v)
        c.script(migrations.at(v).join(QStringLiteral(";\n")) + u';');
    c.script(QStringLiteral("PRAGMA user_version=%1;").arg(version));
    if (!setup.isEmpty()) c.script(setup);
    c.clear_cache();
}

// Rows that make an older file a sound backup: an active administrator with a PIN hash, a
// customer and two movements.
inline QString sound_rows(int version) {
    const QString user = version >= 2
                             ? QStringLiteral(
                                   "INSERT INTO users(id, username, password, role, created_at, "
                                   "credential_kind) VALUES(1, 'eski', '%1', 'admin', "
                                   "'2020-01-01T00:00:00', 'pin');")
                             : QStringLiteral(
                                   "INSERT INTO users(id, username, password, role, created_at) "
                                   "VALUES(1, 'eski', '%1', 'admin', '2020-01-01T00:00:00');");
    return user.arg(pin_hash('b')) +
           QStringLiteral(
               "INSERT INTO customers(id, code, title, created_at) "
               "VALUES(1, 'ESKI1', 'Eski Müşteri', '2020-01-01T00:00:00');"
               "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, created_at)"
               " VALUES(1, '2020-02-01T09:00:00', 'Borçlandır', 150000, 1, '2020-02-01T09:00:00'),"
               " (1, '2020-02-03T09:00:00', 'Tahsilat', 50000, 1, '2020-02-03T09:00:00');");
}

// Enough customers, each with a title `filler` characters longer, for the file to span many
// pages, so that damage in its middle hits data.
inline QString many_customers(int filler) {
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 2; i <= 400; ++i)
        sql += QStringLiteral(
                   "INSERT INTO customers(code, title, created_at) "
                   "VALUES('K%1', 'Müşteri %1 %2', '2020-01-01T00:00:00');")
                   .arg(i)
                   .arg(QString(filler, u'x'));
    return sql + QStringLiteral("COMMIT;");
}

// A data folder with an open data file, a service and a signed-in administrator.
class Live {
  public:
    explicit Live(const QString& folder)
        : folder_(folder),
          db_(std::make_unique<Database>(QDir(folder).filePath("cari.sqlite3"))),
          service_(std::make_unique<Service>(*db_)) {
        admin_ = add_user(*db_, "yonetici", "admin");
        service_->_sign_in(admin_);
        customer_ = add_customer(*db_, "C1", "Acar Ticaret");
        add_movement(*db_, customer_, "Borçlandır", 100000);
        add_movement(*db_, customer_, "Tahsilat", 25000, "2024-02-02T10:00:00");
    }

    Database& db() { return *db_; }
    Service& service() { return *service_; }
    QString folder() const { return folder_; }
    QString path(const QString& name) const { return QDir(folder_).filePath(name); }
    qint64 admin() const { return admin_; }
    qint64 customer() const { return customer_; }
    QString contents() { return backup_test::contents(db_->connection().handle()); }
    // The business data, without the settings and audit rows that every backup writes.
    QString business() {
        return backup_test::contents(db_->connection().handle(), {"settings", "audit"});
    }
    QString integrity() { return backup_test::integrity(db_->connection().handle()); }
    QString setting(const QString& key) {
        return db_->connection().scalar("SELECT value FROM settings WHERE key=?", {key}).toString();
    }
    qint64 balance() {
        return db_->connection()
            .scalar(
                "SELECT COALESCE(SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount "
                "ELSE -amount END), 0) FROM movements WHERE deleted_at IS NULL")
            .toLongLong();
    }

  private:
    QString folder_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Service> service_;
    qint64 admin_ = 0;
    qint64 customer_ = 0;
};

// The base of the test classes that work on one live data folder ("data" in a temporary
// folder) with the clock held still: init() opens it, cleanup() drops it, so every test starts
// from nothing.
class LiveTest : public QObject {
  protected:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<zembra::clock::Fake> clock_;
    std::unique_ptr<Live> live_;

    void open(const QDateTime& start) {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        clock_ = std::make_unique<zembra::clock::Fake>(start);
        live_ = std::make_unique<Live>(dir_->filePath("data"));
    }
    void close() {
        live_.reset();
        clock_.reset();
        dir_.reset();
    }
    QString temp(const QString& name) const { return dir_->filePath(name); }
    Database& db() { return live_->db(); }
    Service& service() { return live_->service(); }
};

// Makes `path` unusable as a folder: a regular file stands where the folder should be.
inline void block_folder(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile blocker(path);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
}

inline QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the modification time of a file or a folder.
inline void set_last_change(const QString& path, const QDateTime& at) {
    using namespace std::chrono;
    const system_clock::time_point when{milliseconds(at.toMSecsSinceEpoch())};
    std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath(),
                                     file_clock::from_sys(when));
}

}  // namespace backup_test
