// Sign-in, PIN changes and the accounts that an administrator manages.
#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"
#include "core/recovery.h"
#include "core/security.h"
#include "core/service.h"

namespace zembra {
namespace {

// The failure that brings the count to this number sets the lock, so the fifth wrong secret in a
// row is the one that locks the account.
constexpr int LOCK_AFTER_FAILURES = 5;
// 300 seconds. The refusal in `login` spells out five minutes in its text, so a change here has to
// be made there too.
constexpr qint64 LOCK_SECONDS = 5 * 60;

// The fields run from year to second with fixed widths, so comparing two such texts as strings
// orders them by time. `is_locked` and `keep_lock_within_its_length` depend on that, so the layout
// must stay in step with what `now()` gives.
QString lock_end() {
    return clock::now().addSecs(LOCK_SECONDS).toString(u"yyyy-MM-ddTHH:mm:ss");
}

// An empty end means no lock. The comparison is strict, so a lock that ends at 10:05:00 no longer
// holds when the clock reads 10:05:00.
bool is_locked(const Record& user) {
    const QString until = user.text(QStringLiteral("locked_until"));
    return !until.isEmpty() && until > now();
}

// A lock set while the clock ran ahead, months perhaps, would last until the clock caught up
// again. No lock ends later than a lock-out's length from now: a later end is brought back to
// that, so the lock runs out as if it had just been set.
void keep_lock_within_its_length(Database& db, const Record& user) {
    // Taken once, so the value compared is also the value stored. At 10:00:00 it is 10:05:00: a
    // lock ending at 10:03:00 is left alone, one ending at 14:00:00 is cut to 10:05:00.
    const QString latest = lock_end();
    if (user.text(QStringLiteral("locked_until")) <= latest) return;
    try {
        db.transaction([&](Connection& c) {
            c.exec(QStringLiteral("UPDATE users SET locked_until=? WHERE id=?"),
                   {latest, user.integer(QStringLiteral("id"))});
        });
    } catch (const std::exception& failure) {
        // The account stays locked either way; only the lock's end could not be corrected.
        log::failure(QStringLiteral("Lock end could not be corrected"), failure);
    }
}

// Counts the failure and writes its audit row; committed before the caller refuses.
void record_failed_sign_in(Database& db, const std::optional<Record>& user) {
    db.transaction([&](Connection& c) {
        std::optional<qint64> user_id;
        if (user) {
            user_id = user->integer(QStringLiteral("id"));
            // SQLite evaluates both assignments against the old row, which is why the CASE repeats
            // failures+1. With 3 stored the count becomes 4 and the lock stays NULL; with 4 stored
            // it becomes 5 and the lock is set. The count outlives the lock, so after it runs out
            // one more failure gives 6 and locks again at once; a successful sign-in resets it.
            c.exec(QStringLiteral("UPDATE users SET failures=failures+1, locked_until=CASE "
                                  "WHEN failures+1>=? THEN ? ELSE NULL END WHERE id=?"),
                   {LOCK_AFTER_FAILURES, lock_end(), *user_id});
        }
        // Nobody is signed in at this point, so the acting user is left empty and the account that
        // was tried goes in as the entity. For a name that matched no active user that id is empty
        // too.
        _audit_row(c, std::nullopt, QStringLiteral("Başarısız giriş"), QStringLiteral("users"),
                   user_id);
    });
}

}  // namespace

std::optional<Record> Service::active_user_named(const QString& username) {
    return db_.one(QStringLiteral("SELECT * FROM users WHERE active=1 AND username=? "
                                  "COLLATE NOCASE"),
                   {username.trimmed()});
}

// Hashing and code generation come before the transaction, so the file is not held while they run.
// The plain code is returned only after the account is stored.
QString Service::setup(const QString& username, const QString& pin) {
    const QString name = username.trimmed();
    if (name.isEmpty()) throw UserError(QStringLiteral("Kullanıcı adı gereklidir."));
    const QString pin_hash = security::hash_password(pin);
    const QString code = recovery::generate_recovery_code();
    const QString code_hash = recovery::hash_recovery_code(code);
    db_.transaction([&](Connection& c) {
        // Counted inside the transaction that inserts, so the check and the new row belong to one
        // unit of work. Inactive users count as well.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toLongLong() > 0)
            throw UserError(QStringLiteral("İlk kurulum zaten tamamlanmış."));
        const QString at = now();
        const qint64 id = c.insert(
            QStringLiteral("INSERT INTO users(username, password, role, must_change, active, "
                           "created_at, credential_kind, recovery_hash, recovery_created_at) "
                           "VALUES(?, ?, 'admin', 0, 1, ?, 'pin', ?, ?)"),
            {name, pin_hash, at, code_hash, at});
        _audit_row(c, std::nullopt, QStringLiteral("İlk yönetici oluşturuldu"),
                   QStringLiteral("users"), id);
        // Attributed to the new administrator, whose id exists only after the insert above.
        _audit_row(c, id, QStringLiteral("Normal kurtarma kodu oluşturuldu"),
                   QStringLiteral("users"), id);
    });
    // The row holds only the hash, so this return value is the caller's one chance to show the
    // code.
    return code;
}

// Any earlier sign-in ends first, so a refused attempt leaves nobody signed in. A locked account
// is refused before its secret is looked at, and such an attempt is not counted as a failure.
Record Service::login(const QString& username, const QString& secret) {
    sign_out();
    const std::optional<Record> user = active_user_named(username);
    if (user && is_locked(*user)) {
        keep_lock_within_its_length(db_, *user);
        throw UserError(QStringLiteral("Çok sayıda hatalı deneme. 5 dakika sonra tekrar deneyin."));
    }
    const bool legacy = user && user->text(QStringLiteral("credential_kind")) == u"legacy";
    // Legacy secrets predate the PIN format and skip this check. A refusal here comes before the
    // failure is recorded, so a malformed PIN does not move the account towards a lock.
    if (!legacy) security::validate_pin(secret);
    // An inactive account is not found by `active_user_named` and takes the same path and message
    // as an unknown name. The code below dereferences `user` after a match, so the unknown-name
    // check must never report one.
    const bool matches =
        user ? security::verify_password(secret, user->text(QStringLiteral("password")))
             : security::verify_for_unknown_name(secret);
    if (!matches) {
        record_failed_sign_in(db_, user);
        throw UserError(legacy ? QStringLiteral("Eski şifre hatalı.")
                               : QStringLiteral("Kullanıcı adı veya PIN hatalı."));
    }
    const qint64 id = user->integer(QStringLiteral("id"));
    db_.transaction([&](Connection& c) {
        c.exec(QStringLiteral("UPDATE users SET failures=0, locked_until=NULL WHERE id=?"), {id});
        _audit_row(c, id, QStringLiteral("Giriş"), QStringLiteral("users"), id);
    });
    // Signed in only once the success is recorded, so a failed write leaves nobody signed in.
    _sign_in(id);
    return *user_;
}

// The guard is called with true because this is the way a user replaces a temporary PIN and clears
// must_change.
void Service::change_password(const QString& old_secret, const QString& new_pin) {
    const Record me = require_user(true);
    if (!security::verify_password(old_secret, me.text(QStringLiteral("password"))))
        throw UserError(QStringLiteral("Mevcut PIN / eski şifre hatalı."));
    if (old_secret == new_pin)
        throw UserError(QStringLiteral("Yeni PIN mevcut PIN'den farklı olmalı."));
    const QString pin_hash = security::hash_password(new_pin);
    const qint64 id = me.integer(QStringLiteral("id"));
    db_.transaction([&](Connection& c) {
        c.exec(QStringLiteral("UPDATE users SET password=?, must_change=0, credential_kind='pin', "
                              "failures=0, locked_until=NULL WHERE id=?"),
               {pin_hash, id});
        audit(c, QStringLiteral("PIN değişti"), QStringLiteral("users"), id);
    });
    // Without this, `user_` would keep the record read before the update, with the old hash and
    // must_change.
    _sign_in(id);
}

// Without a `user_id` an account is created and a PIN is required; with one, the account is
// updated and an empty PIN leaves its credentials as they are.
void Service::save_user(const QString& username, const QString& pin, const QString& role,
                        std::optional<qint64> user_id, bool active) {
    admin();
    const QString name = username.trimmed();
    if ((role != u"admin" && role != u"user") || name.isEmpty())
        throw UserError(QStringLiteral("Kullanıcı adı ve geçerli rol gerekli."));
    // Relies on `admin()` having refused when nobody is signed in.
    const qint64 me = user_->integer(QStringLiteral("id"));
    // A PIN typed here is a temporary one that must be replaced at the next step; for one's own
    // account that would lock out the administrator at once, so the ordinary change is the way.
    if (user_id && *user_id == me && !pin.isEmpty())
        throw UserError(QStringLiteral(
            "Kendi PIN'inizi kullanıcı listesinden değiştiremezsiniz; \"PIN değiştir\" "
            "düğmesini kullanın."));
    const QString pin_hash = pin.isEmpty() ? QString() : security::hash_password(pin);
    // For a new account the bound id is NULL, and "id IS NOT NULL" holds for every row, so all
    // names are compared; with <> nothing would match and duplicates would pass. For an existing
    // account its own row is left out, so it can keep its name.
    db_.transaction([&](Connection& c) {
        // Names are compared as at sign-in, ASCII letter case ignored.
        if (!c.scalar(QStringLiteral("SELECT 1 FROM users WHERE username=? COLLATE NOCASE "
                                     "AND id IS NOT ?"),
                      {name, user_id ? QVariant(*user_id) : QVariant()})
                 .isNull())
            throw UserError(QStringLiteral("Bu kullanıcı adı zaten kullanılıyor."));
        qint64 id = 0;
        if (user_id) {
            const auto existing =
                c.one(QStringLiteral("SELECT * FROM users WHERE id=?"), {*user_id});
            if (!existing) throw UserError(QStringLiteral("Kullanıcı bulunamadı."));
            const bool stays_admin = active && role == u"admin";
            if (*user_id == me && !stays_admin)
                throw UserError(
                    QStringLiteral("Kendi yönetici hesabınızı devre dışı bırakamazsınız."));
            const bool active_admin = existing->text(QStringLiteral("role")) == u"admin" &&
                                      existing->integer(QStringLiteral("active")) == 1;
            // The count still includes this account, as the update comes later. With two active
            // administrators one can be demoted or deactivated; with one, the change is refused.
            if (active_admin && !stays_admin &&
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE role='admin' AND "
                                        "active=1"))
                        .toLongLong() <= 1)
                throw UserError(QStringLiteral("En az bir etkin yönetici gerekli."));
            c.exec(QStringLiteral("UPDATE users SET username=?, role=?, active=? WHERE id=?"),
                   {name, role, active ? 1 : 0, *user_id});
            // The administrator's PIN reset: a temporary PIN that must be replaced at once.
            if (!pin_hash.isEmpty())
                c.exec(QStringLiteral("UPDATE users SET password=?, must_change=1, "
                                      "credential_kind='pin', failures=0, locked_until=NULL "
                                      "WHERE id=?"),
                       {pin_hash, *user_id});
            id = *user_id;
        } else {
            if (pin_hash.isEmpty()) throw UserError(QStringLiteral("Geçici PIN gerekli."));
            id = c.insert(QStringLiteral("INSERT INTO users(username, password, role, must_change, "
                                         "active, created_at, credential_kind) "
                                         "VALUES(?, ?, ?, 1, ?, ?, 'pin')"),
                          {name, pin_hash, role, active ? 1 : 0, now()});
        }
        // Written in the same transaction as the account change; the detail leaves the PIN out.
        audit(c, QStringLiteral("Kullanıcı kaydedildi"), QStringLiteral("users"), id,
              Json::object({{"username", username}, {"role", role}, {"active", active}}));
    });
}

}  // namespace zembra
