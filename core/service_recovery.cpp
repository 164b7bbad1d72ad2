// Getting back into an account whose PIN is forgotten: by the account's recovery code or by
// a response code that the technical service signs. Nobody is signed in for these, except to
// issue a code.
#include "core/clock.h"
#include "core/error.h"
#include "core/recovery.h"
#include "core/security.h"
#include "core/service.h"

namespace zembra {
namespace {

const QString USERS = QStringLiteral("users");

UserError unknown_user() {
    return UserError(QStringLiteral("Kullanıcı bulunamadı."));
}

// Older files and hand-edited rows may hold an empty text instead of null.
const QString OPEN_CHALLENGE =
    QStringLiteral("COALESCE(used_at, '')='' AND COALESCE(invalidated_at, '')=''");

// The account a recovery-code reset is for, or the refusal of that reset.
Record recovery_code_owner(const std::optional<Record>& user, const QString& code) {
    // Comes first because activating technical service recovery erases the recovery hash: the code
    // would fail below anyway, but with a message that blames the code. An unknown name falls
    // through to the next check.
    if (user && user->integer(QStringLiteral("tech_service_active")) == 1)
        throw UserError(TECH_SERVICE_REVOKED_MESSAGE);
    // One message covers an unknown name and a wrong code, so the answer does not tell which of
    // them failed.
    if (!user || !recovery::verify_recovery_code(code, user->text(QStringLiteral("recovery_hash"))))
        throw UserError(QStringLiteral("Kullanıcı adı veya kurtarma kodu hatalı."));
    return *user;
}

}  // namespace

// Throws or returns, and writes nothing itself; reset_pin_with_recovery_code repeats the check.
void Service::check_recovery_code(const QString& username, const QString& code) {
    recovery_code_owner(active_user_named(username), code);
}

void Service::check_recovery_user(const QString& username) {
    if (!active_user_named(username)) throw unknown_user();
}

QString Service::issue_recovery_code() {
    const qint64 id = require_user(true).integer(QStringLiteral("id"));
    const QString code = recovery::generate_recovery_code();
    // Only the hash is stored, so the returned text is the one chance to show the code.
    const QString code_hash = recovery::hash_recovery_code(code);
    db_.transaction([&](Connection& c) {
        // Replacing the hash ends the former code, and clearing tech_service_active lets
        // recovery_code_owner accept a recovery code again.
        c.exec(QStringLiteral("UPDATE users SET recovery_hash=?, recovery_created_at=?, "
                              "recovery_revoked_at=NULL, tech_service_active=0 WHERE id=?"),
               {code_hash, now(), id});
        audit(c, QStringLiteral("Normal kurtarma kodu oluşturuldu"), USERS, id);
    });
    _sign_in(id);
    return code;
}

Record Service::reset_pin_with_recovery_code(const QString& username, const QString& code,
                                             const QString& new_pin) {
    const Record user = recovery_code_owner(active_user_named(username), code);
    const QString pin_hash = security::hash_password(new_pin);
    const qint64 id = user.integer(QStringLiteral("id"));
    db_.transaction([&](Connection& c) {
        // Clears failures and locked_until along with setting the new PIN, so that an earlier lock
        // does not outlive the reset.
        c.exec(QStringLiteral("UPDATE users SET password=?, must_change=0, credential_kind='pin', "
                              "failures=0, locked_until=NULL WHERE id=?"),
               {pin_hash, id});
        // Nobody is signed in here, so the account's own id is passed explicitly.
        _audit_row(c, id, QStringLiteral("Kurtarma kodu kullanılarak PIN sıfırlandı"), USERS, id);
    });
    // Read before the update, so its fields still show the old state.
    return user;
}

Record Service::activate_tech_service_recovery(const QString& username) {
    const std::optional<Record> user = active_user_named(username);
    if (!user) throw unknown_user();
    const qint64 id = user->integer(QStringLiteral("id"));
    db_.transaction([&](Connection& c) {
        // The password is left alone: activation only swaps the way of recovery, and from here on
        // recovery_code_owner refuses the recovery code.
        c.exec(QStringLiteral("UPDATE users SET recovery_hash=NULL, recovery_revoked_at=?, "
                              "tech_service_active=1 WHERE id=?"),
               {now(), id});
        _audit_row(c, id, QStringLiteral("Teknik servis kurtarma modu etkinleştirildi"), USERS, id);
        _audit_row(c, id, QStringLiteral("Normal kurtarma kodu iptal edildi"), USERS, id);
    });
    return *user;
}

QString Service::create_tech_service_challenge(const QString& username) {
    const std::optional<Record> user = active_user_named(username);
    if (!user) throw unknown_user();
    if (user->integer(QStringLiteral("tech_service_active")) != 1)
        throw UserError(QStringLiteral("Önce teknik servis kurtarma modunu etkinleştirin."));
    const qint64 id = user->integer(QStringLiteral("id"));
    // The same text is stored and returned; the reset later decodes the stored copy, so the
    // response has to belong to this exact code.
    const QString support_code = recovery::encode_challenge(recovery::build_challenge_payload(id));
    // Older open challenges are closed before the new row goes in; the other way round, the update
    // would close the new one too.
    db_.transaction([&](Connection& c) {
        const QString at = now();
        // Only the most recently shown support code can ever be answered.
        c.exec(
            QStringLiteral("UPDATE recovery_challenges SET invalidated_at=? WHERE user_id=? AND ") +
                OPEN_CHALLENGE,
            {at, id});
        c.insert(QStringLiteral("INSERT INTO recovery_challenges(user_id, challenge, created_at) "
                                "VALUES(?, ?, ?)"),
                 {id, support_code, at});
        _audit_row(c, id, QStringLiteral("Teknik servis destek kodu oluşturuldu"),
                   QStringLiteral("recovery_challenges"), id);
    });
    return support_code;
}

std::pair<Record, QString> Service::reset_pin_with_tech_service(const QString& username,
                                                                const QString& response,
                                                                const QString& new_pin) {
    const std::optional<Record> user = active_user_named(username);
    if (!user) throw unknown_user();
    const qint64 id = user->integer(QStringLiteral("id"));
    const auto challenge =
        db_.one(QStringLiteral("SELECT * FROM recovery_challenges WHERE user_id=? AND ") +
                    OPEN_CHALLENGE + QStringLiteral(" ORDER BY id DESC LIMIT 1"),
                {id});
    // Stays false for a missing challenge, an undecodable one and a wrong response alike, and all
    // three end in the same message below.
    bool verified = false;
    if (challenge) {
        try {
            const QByteArray payload =
                recovery::decode_challenge(challenge->text(QStringLiteral("challenge")));
            verified = recovery::verify_response(payload, response, tech_service_key_);
        } catch (const UserError&) {
            // A stored support code that no longer decodes can be answered by nothing.
        }
    }
    if (!verified) throw UserError(QStringLiteral("Teknik servis kodu doğrulanamadı."));

    const QString pin_hash = security::hash_password(new_pin);
    // Activation erased the former recovery code, so the account gets a new one with the reset.
    const QString code = recovery::generate_recovery_code();
    const QString code_hash = recovery::hash_recovery_code(code);
    // A verified response implies that a challenge was found, so it is read here without a check.
    const qint64 challenge_id = challenge->integer(QStringLiteral("id"));
    db_.transaction([&](Connection& c) {
        const QString at = now();
        // Marks the challenge as used in the same transaction as the new PIN, so that it no longer
        // counts as open and its response cannot be accepted again.
        c.exec(QStringLiteral("UPDATE recovery_challenges SET used_at=? WHERE id=?"),
               {at, challenge_id});
        // Also leaves technical service mode: a further support code needs a new activation, and
        // the new recovery code works at once.
        c.exec(QStringLiteral("UPDATE users SET password=?, must_change=0, credential_kind='pin', "
                              "failures=0, locked_until=NULL, recovery_hash=?, "
                              "recovery_created_at=?, recovery_revoked_at=NULL, "
                              "tech_service_active=0 WHERE id=?"),
               {pin_hash, code_hash, at, id});
        _audit_row(c, id, QStringLiteral("Teknik servis response doğrulandı"),
                   QStringLiteral("recovery_challenges"), challenge_id);
        _audit_row(c, id, QStringLiteral("Teknik servis ile PIN sıfırlandı"), USERS, id);
        _audit_row(c, id, QStringLiteral("Yeni normal kurtarma kodu oluşturuldu"), USERS, id);
    });
    // The record still shows the account as it was before the reset; of the code, the database
    // keeps only the hash.
    return {*user, code};
}

}  // namespace zembra
