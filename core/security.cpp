/*
 * Makes and checks salted PBKDF2 hash texts for PINs and, through the functions with a leading
 * underscore, for recovery codes. Making a hash draws a salt, derives a key and writes both into
 * one text with the iteration count; checking reads salt and count back from that text and derives
 * again. Both go through derive, where an installed DerivationLog counts the work.
 */
#include "core/security.h"

#include "core/error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zembra::security {
namespace {

constexpr auto SCHEME = "pbkdf2_sha256";
constexpr int SALT_BYTES = 16;
constexpr int KEY_BYTES = 32;
constexpr int MIN_ITERATIONS = 100000;
constexpr int MAX_ITERATIONS = 2000000;
constexpr qsizetype MAX_CANDIDATE_LENGTH = 256;

// A hash text no PIN is known to match (its key is not derived from any secret), with the
// iteration count of every hash this program makes.
const QString UNKNOWN_NAME_HASH =
    QStringLiteral("pbkdf2_sha256$%1$6e6f207375636820757365722e2e2e2e$%2")
        .arg(ITERATIONS)
        .arg(QString(64, u'0'));

// The log now alive, or null; it is borrowed, and set and cleared by the log's own constructor and
// destructor.
DerivationLog* g_derivations = nullptr;

std::optional<QByteArray> derive(const QByteArray& secret, const QByteArray& salt, int iterations) {
    // Noted before the work starts, so a derivation that fails is counted too.
    if (g_derivations != nullptr) g_derivations->note(iterations);
    QByteArray key(KEY_BYTES, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     KEY_BYTES, reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) return std::nullopt;
    return key;
}

// QByteArray::fromHex skips characters it does not know; a stored salt must be exact.
std::optional<QByteArray> strict_hex(const QString& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    for (const QChar ch : text)
        if (!(ch >= u'0' && ch <= u'9') && !(ch >= u'a' && ch <= u'f') &&
            !(ch >= u'A' && ch <= u'F'))
            return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<int> decimal(const QString& text) {
    // Seven digits hold every count in range and cannot overflow.
    if (text.isEmpty() || text.size() > 7) return std::nullopt;
    // toInt alone would also take a sign or surrounding spaces, as in "+600000".
    for (const QChar ch : text)
        if (ch < u'0' || ch > u'9') return std::nullopt;
    return text.toInt();
}

// QChar::isDigit would also accept the digits of other scripts, which a PIN must not contain.
bool is_ascii_digit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

}  // namespace

QString validate_pin(const QString& value) {
    if (value.size() != 4 || !std::all_of(value.begin(), value.end(), is_ascii_digit))
        throw UserError(QStringLiteral("PIN tam 4 rakam olmalı."));
    return value;
}

QString hash_password(const QString& pin) {
    return _make_hash(validate_pin(pin).toUtf8(), ITERATIONS);
}

bool verify_password(const QString& candidate, const QString& hash_text) {
    // Counted in code points, so a character outside the basic plane counts once, not as its two
    // UTF-16 units. An overlong candidate is refused before any derivation.
    if (candidate.toUcs4().size() > MAX_CANDIDATE_LENGTH) return false;
    return _matches_hash(candidate.toUtf8(), hash_text, MIN_ITERATIONS, MAX_ITERATIONS);
}

bool verify_for_unknown_name(const QString& candidate) {
    (void)verify_password(candidate, UNKNOWN_NAME_HASH);
    // False whatever the comparison said, since there is no account to sign in to.
    return false;
}

DerivationLog::DerivationLog() {
    // A constructor that throws runs no destructor, so the log installed first stays in place.
    if (g_derivations != nullptr) throw std::logic_error("a derivation log is already installed");
    g_derivations = this;
}

DerivationLog::~DerivationLog() {
    g_derivations = nullptr;
}

QByteArray _random_bytes(int count) {
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("Güvenli rastgele sayı üretilemedi.");
    return bytes;
}

QString _make_hash(const QByteArray& secret, int iterations) {
    const QByteArray salt = _random_bytes(SALT_BYTES);
    const auto key = derive(secret, salt, iterations);
    if (!key) throw std::runtime_error("Şifre özeti hesaplanamadı.");
    // Sixteen salt bytes become 32 hex digits and the 32 key bytes become 64.
    return QLatin1String(SCHEME) + u'$' + QString::number(iterations) + u'$' +
           QString::fromLatin1(salt.toHex()) + u'$' + QString::fromLatin1(key->toHex());
}

bool _matches_hash(const QByteArray& secret, const QString& hash_text, int min_iterations,
                   int max_iterations) {
    const QStringList parts = hash_text.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String(SCHEME)) return false;
    const auto iterations = decimal(parts[1]);
    // The stored text decides how much work follows, so its count is bounded before deriving: with
    // the PIN limits, 99999 and 2000001 are both refused at once.
    if (!iterations || *iterations < min_iterations || *iterations > max_iterations) return false;
    const auto salt = strict_hex(parts[2]);
    if (!salt) return false;
    const auto key = derive(secret, *salt, *iterations);
    if (!key) return false;
    // toHex writes lower case, so a stored key in capitals does not match, although strict_hex
    // takes a salt in either case.
    const QByteArray derived = key->toHex();
    const QByteArray stored = parts[3].toLatin1();
    // The length of a key text is no secret; its content is compared in constant time.
    if (parts[3].size() != derived.size() || stored.size() != derived.size()) return false;
    return CRYPTO_memcmp(derived.constData(), stored.constData(),
                         static_cast<size_t>(derived.size())) == 0;
}

}  // namespace zembra::security
