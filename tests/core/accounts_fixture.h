/*
 * Gives account tests a fresh database with a service on it, quick ways to seed and inspect its
 * rows, and a key pair for signing. Rows are inserted directly with ready-made hashes, which skips
 * the service and its audit entries. A test usually builds a Workspace, adds users, takes
 * data_state, runs an operation and compares the state again. Failures while setting up the folder
 * or the keys are thrown as exceptions.
 */
#pragma once

// Helpers shared by the tests of sign-in, accounts and PIN recovery.

#include "core/database.h"
#include "core/error.h"
#include "core/service.h"
#include "support/refusal.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>

namespace accounts_test {

using namespace zembra;
using zembra::testing::refusal_of;

// Hash texts with the salt 00 01 .. 0f and 100000 iterations, computed outside this program.
// Seeding accounts with them keeps sign-in tests quick.
inline const QString HASH_1234 = QStringLiteral(
    "pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
    "869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa");
inline const QString HASH_0000 = QStringLiteral(
    "pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
    "692e792ebb0c560f8395e95ee48b7b72d054cd7255d81dbf14c8a5b7eece6d13");
inline const QString HASH_PAROLA12 = QStringLiteral(
    "pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
    "4379d1053039ce83cfa31ff2c427691412c7d1899816d02454c0a8fdbb163372");


// The defaults describe an active administrator whose PIN is 1234, so {"admin"} is a complete
// account. Designated initialisers must follow the order of these fields.
struct NewUser {
    QString name;
    QString role = QStringLiteral("admin");
    QString password = HASH_1234;
    // Says how the password is judged at sign-in: "pin" applies the four-digit rule, "legacy"
    // accepts an old password.
    QString kind = QStringLiteral("pin");
    int must_change = 0;
    int active = 1;
};

// Returns the id of the new row. No audit entry is written, so audit rows found later come from
// the operation under test.
inline qint64 add_user(Database& db, const NewUser& user) {
    return db.transaction([&](Connection& c) {
        return c.insert(
            "INSERT INTO users(username, password, role, must_change, active, "
            "created_at, credential_kind) VALUES(?, ?, ?, ?, ?, "
            "'2024-01-01T00:00:00', ?)",
            {user.name, user.password, user.role, user.must_change, user.active, user.kind});
    });
}

inline qint64 count(Database& db, const QString& sql, const Params& params = {}) {
    return db.connection().scalar(sql, params).toLongLong();
}

// Every row of the tables that these operations may touch, as one text, so that a test can
// tell whether a refusal left the data file as it was.
inline QString data_state(Database& db) {
    // Rows are read in id order so that two snapshots of unchanged data are equal. NULL gets a
    // text of its own, because a change from NULL to an empty string must show.
    QString state;
    for (const char* table : {"users", "audit", "recovery_challenges"}) {
        for (const Record& row :
             db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
            for (const QVariant& value : row.values())
                state += value.isNull() ? QStringLiteral("<null>") : value.toString();
            state += u'\n';
        }
    }
    return state;
}

// Each test works in a data folder of its own.
struct Workspace {
    // Members are destroyed in reverse order: the service first, then the database it refers to,
    // then the folder. Moving dir below db would delete the folder while the file is still open.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Service> service;

    Workspace() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<Database>(dir.filePath("cari.sqlite3"));
        service = std::make_unique<Service>(*db);
    }
    QString path() const { return dir.filePath("cari.sqlite3"); }
};

// The three deleters let unique_ptr release OpenSSL objects when a function leaves early by an
// exception.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// An Ed25519 key pair made for one test, standing in for the technical service.
class Signer {
  public:
    Signer() {
        const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
        // It must start as null, which tells OpenSSL to allocate the key. Ownership passes to key_
        // once generation has succeeded.
        EVP_PKEY* made = nullptr;
        if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
            EVP_PKEY_keygen(context.get(), &made) != 1)
            throw std::runtime_error("no Ed25519 key pair");
        key_.reset(made);
    }

    QByteArray public_key() const {
        // A raw Ed25519 public key is 32 bytes long. The length goes in as the room available and
        // comes back as the bytes written.
        QByteArray raw(32, '\0');
        size_t length = static_cast<size_t>(raw.size());
        if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                        &length) != 1)
            throw std::runtime_error("no public key");
        return raw;
    }

    QByteArray sign(const QByteArray& payload) const {
        // Ed25519 does its own hashing, so no digest is named, and the payload has to be signed in
        // a single call. The signature is 64 bytes.
        const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
        QByteArray signature(64, '\0');
        size_t length = static_cast<size_t>(signature.size());
        if (!context ||
            EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()),
                           &length, reinterpret_cast<const unsigned char*>(payload.constData()),
                           static_cast<size_t>(payload.size())) != 1)
            throw std::runtime_error("signing failed");
        return signature;
    }

  private:
    std::unique_ptr<EVP_PKEY, PkeyFree> key_;
};

}  // namespace accounts_test
