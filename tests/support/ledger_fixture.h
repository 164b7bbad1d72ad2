#pragma once

// A data file in its own temporary folder with a signed-in administrator and a fixed clock,
// for the tests of the account service.

#include "core/clock.h"
#include "core/database.h"
#include "core/error.h"
#include "core/money.h"
#include "core/service.h"
#include "support/refusal.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace zembra::testing {

// The message of the UserError that `call` raises, or "(no refusal)".

inline qint64 add_user(Database& db, const QString& name, const QString& role = "admin") {
    return db.transaction([&](Connection& c) {
        return c.insert("INSERT INTO users(username, password, role, created_at, credential_kind) "
                        "VALUES(?, 'x', ?, '2024-01-01T00:00:00', 'pin')",
                        {name, role});
    });
}

class LedgerFixture {
public:
    // 15 March 2024, 12:00 local time.
    LedgerFixture() : clock(QDateTime(QDate(2024, 3, 15), QTime(12, 0))) {
        db = std::make_unique<Database>(dir.filePath("cari.sqlite3"));
        user_id = add_user(*db, "yonetici");
        service = std::make_unique<Service>(*db);
        service->_sign_in(user_id);
    }

    // A fresh service on the same file, as the next start of the program builds it.
    void restart() {
        service = std::make_unique<Service>(*db);
        service->_sign_in(user_id);
    }

    qint64 customer(const QString& title, const CustomerFields& extra = {}) {
        CustomerFields fields = extra;
        fields.insert("title", title);
        return service->save_customer(fields);
    }

    qint64 move(qint64 customer_id, const QString& kind, qint64 amount,
                const QString& at = "2024-01-10T10:00:00", const std::optional<QString>& due = {}) {
        return service->save_movement(customer_id, kind, amount, at, QString(), due);
    }

    int count(const QString& sql, const Params& params = {}) {
        return db->connection().scalar(sql, params).toInt();
    }

    QTemporaryDir dir;
    clock::Fake clock;
    std::unique_ptr<Database> db;
    std::unique_ptr<Service> service;
    qint64 user_id = 0;
};

}  // namespace zembra::testing
