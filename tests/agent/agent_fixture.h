#pragma once

// A data folder with a data file of two companies, whose reminders are inserted as stored
// rows, and the agent's log attached to a file in it that tests read back.

#include "core/database.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace agent_test {

using namespace zembra;

// The stored form of the PIN 1234, so that backups of the file pass their check.
inline const QString PIN_1234 = QStringLiteral(
    "pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
    "869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa");

struct DataFolder {
    DataFolder() : DataFolder(QDir::tempPath()) {}
    // A data folder inside `parent`, for example on a small file system of its own.
    explicit DataFolder(const QString& parent)
        : dir(QDir(parent).filePath(QStringLiteral("agent-XXXXXX"))) {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        QDir(dir.path()).mkpath(QStringLiteral("logs"));
        log::attach(log_path(), 1000000, 3);
    }
    ~DataFolder() { log::detach(); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    QString path() const { return dir.path(); }
    QString data_file() const { return dir.filePath(QStringLiteral("cari.sqlite3")); }
    QString log_path() const { return dir.filePath(QStringLiteral("logs/reminder_agent.log")); }

    QString log_text() const {
        QFile file(log_path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int log_count(const QString& text) const { return int(log_text().count(text)); }

    // Creates the data file the way the main program does, with a user and one customer in
    // each of two companies.
    Database& create() {
        db = std::make_unique<Database>(data_file());
        db->transaction([&](Connection& c) {
            user = c.insert(
                "INSERT INTO users(username, password, role, created_at, credential_kind) "
                "VALUES('yonetici', ?, 'admin', '2024-01-01T00:00:00', 'pin')",
                {PIN_1234});
            const qint64 other = c.insert(
                "INSERT INTO companies(name, company, active, is_default, created_at) "
                "VALUES('İkinci', 'İkinci', 1, 0, '2024-01-01T00:00:00')");
            customer = c.insert(
                "INSERT INTO customers(code, title, company_id, created_at) "
                "VALUES('CR-1', 'Yılmaz Gıda', 1, '2024-01-01T00:00:00')");
            other_customer = c.insert(
                "INSERT INTO customers(code, title, company_id, created_at) "
                "VALUES('CR-2', 'Demir Yapı', ?, '2024-01-01T00:00:00')",
                {other});
        });
        return *db;
    }

    qint64 reminder(const QString& notify_at, const QString& title = QStringLiteral("Ara"),
                    qint64 on_customer = 0, std::optional<qint64> movement = std::nullopt) {
        return db->transaction([&](Connection& c) {
            return c.insert(
                "INSERT INTO reminders(customer_id, title, description, event_at, notify_at, "
                "user_id, created_at, expected_amount, movement_id) "
                "VALUES(?, ?, 'Gizli ayrıntı', ?, ?, ?, '2024-01-01T00:00:00', 1250050, ?)",
                {on_customer ? on_customer : customer, title, notify_at, notify_at, user,
                 movement ? QVariant(*movement) : QVariant()});
        });
    }

    qint64 claims(const QString& where = QStringLiteral("1")) {
        return db->connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_notifications WHERE ") + where)
            .toLongLong();
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    qint64 user = 0;
    qint64 customer = 0;
    qint64 other_customer = 0;
};

}  // namespace agent_test
