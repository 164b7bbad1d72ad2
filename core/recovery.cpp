/*
 * Turns random bytes, support payloads and signatures into typed codes and back. Bytes go out
 * through _encode and _display; typed text comes back through _clean, which forgives case and
 * separators, and for support and response codes then through _decode, which checks the length.
 * Recovery codes are not decoded: their cleaned text is hashed and compared by the functions in
 * core/security. A response is accepted when it decodes to a signature of the very payload that
 * the support code carried.
 */
#include "core/recovery.h"

#include "core/error.h"
#include "core/security.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <QStringList>

#include <memory>
#include <stdexcept>

#ifndef ZEMBRA_TECH_SERVICE_PUBLIC_KEY
#error "the build passes the technical service's public key as ZEMBRA_TECH_SERVICE_PUBLIC_KEY"
#endif

namespace zembra::recovery {

const char TECH_SERVICE_PUBLIC_KEY[] = ZEMBRA_TECH_SERVICE_PUBLIC_KEY;

namespace {

constexpr int RECOVERY_CODE_BYTES = 15;
constexpr int RECOVERY_GROUP = 4;
constexpr int CHALLENGE_GROUP = 5;
constexpr int RESPONSE_GROUP = 5;
constexpr int MIN_RECOVERY_ITERATIONS = 50000;
constexpr int MAX_RECOVERY_ITERATIONS = 2000000;
constexpr int ED25519_KEY_LEN = 32;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The character's position in ALPHABET, or -1 for one outside it: '2' gives 0, 'A' gives 8, 'Z'
// gives 31, and '0', '1', 'I' and 'O' give -1.
int value_of(QChar ch) {
    const QLatin1String alphabet(ALPHABET);
    return ch.unicode() < 128 ? static_cast<int>(alphabet.indexOf(ch)) : -1;
}

bool ed25519_verify(const QByteArray& payload, const QByteArray& signature,
                    const QByteArray& public_key) {
    // OpenSSL is told fixed lengths below, so both sizes must be exact before it reads the
    // buffers.
    if (public_key.size() != ED25519_KEY_LEN || signature.size() != SIGNATURE_LEN) return false;
    const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.constData()),
        ED25519_KEY_LEN));
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself, so no digest is named and the whole payload goes in with
    // one call.
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(),
                         reinterpret_cast<const unsigned char*>(signature.constData()),
                         SIGNATURE_LEN, reinterpret_cast<const unsigned char*>(payload.constData()),
                         static_cast<size_t>(payload.size())) == 1;
    // A refused signature leaves its reason in OpenSSL's queue; later calls must not see it.
    if (!valid) ERR_clear_error();
    return valid;
}

}  // namespace

QByteArray tech_service_public_key() {
    return QByteArray::fromHex(TECH_SERVICE_PUBLIC_KEY);
}

// --- text form ----------------------------------------------------------------------------

QString _clean(const QString& text) {
    QString upper = text.trimmed().toUpper();
    upper.replace(u'_', u'-');
    QStringList pieces = upper.split(u'-', Qt::SkipEmptyParts);
    // K, R and V are letters of the alphabet, so a prefix left in place would be read as data.
    // "krv_ab2c-d3e4" becomes "AB2CD3E4".
    if (!pieces.isEmpty() && pieces.first() == QLatin1String(DISPLAY_PREFIX)) pieces.removeFirst();
    QString kept;
    for (const QChar ch : pieces.join(QString()))
        if (value_of(ch) >= 0) kept.append(ch);
    return kept;
}

QString _encode(const QByteArray& bytes) {
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // Bits wait in the buffer until five make a character. The byte 0xFF gives 31, 'Z', and
        // leaves three set bits; line end pads them with two zeros to 28, 'W', so the text is
        // "ZW".
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.append(QLatin1Char(ALPHABET[(buffer >> bits) & 31U]));
        }
        // Only the bits not yet written stay, at most four, so the next shift by eight cannot
        // overflow.
        buffer &= (1U << bits) - 1;
    }
    if (bits > 0) text.append(QLatin1Char(ALPHABET[(buffer << (5 - bits)) & 31U]));
    return text;
}

QByteArray _decode(const QString& text, int count) {
    for (const QChar ch : text)
        if (value_of(ch) < 0)
            throw UserError(QStringLiteral("Kod yalnızca izin verilen karakterleri içerebilir."));
    // Sixteen bytes are 128 bits: 26 characters carry 130 and pass, 25 carry 125 and are refused.
    // Past this test the loop is sure to reach `count` bytes.
    if (text.size() * 5 < qsizetype(count) * 8)
        throw UserError(QStringLiteral("Kod uzunluğu geçersiz."));
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar ch : text) {
        buffer = (buffer << 5) | static_cast<quint32>(value_of(ch));
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(static_cast<char>((buffer >> bits) & 0xFFU));
            if (bytes.size() == count) break;
        }
        buffer &= (1U << bits) - 1;
    }
    return bytes;
}

QString _display(const QString& encoded, int group_size) {
    QStringList groups{QLatin1String(DISPLAY_PREFIX)};
    // The last group may be shorter: the 26 characters of a support code make five groups of five
    // and one of a single character.
    for (qsizetype at = 0; at < encoded.size(); at += group_size)
        groups.append(encoded.mid(at, group_size));
    return groups.join(u'-');
}

// --- recovery codes -----------------------------------------------------------------------

QString generate_recovery_code() {
    // Fifteen bytes are 120 bits, exactly 24 characters without padding, shown as six groups of
    // four after the prefix.
    return _display(_encode(security::_random_bytes(RECOVERY_CODE_BYTES)), RECOVERY_GROUP);
}

QString hash_recovery_code(const QString& code) {
    // Hashing the cleaned text lets the code be typed later in lower case or without hyphens;
    // verify_recovery_code must clean it in the same way.
    return security::_make_hash(_clean(code).toLatin1(), RECOVERY_ITERATIONS);
}

bool verify_recovery_code(const QString& code, const QString& hash_text) {
    if (hash_text.isEmpty()) return false;
    return security::_matches_hash(_clean(code).toLatin1(), hash_text, MIN_RECOVERY_ITERATIONS,
                                   MAX_RECOVERY_ITERATIONS);
}

// --- support and response codes -----------------------------------------------------------

QByteArray build_challenge_payload(qint64 user_id) {
    // The id gets four bytes of the payload; a larger one would lose its upper bits and name
    // another user.
    if (user_id < 0 || user_id > 0xFFFFFFFFLL)
        throw std::out_of_range("user id does not fit a support code");
    QByteArray payload;
    payload.append(static_cast<char>(CHALLENGE_VERSION));
    // Highest byte first, as challenge_user_id reads it: user 258 is stored as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        payload.append(static_cast<char>((user_id >> shift) & 0xFF));
    // The eleven bytes left after version and id are random, so two codes for one user differ in
    // practice and a response to one does not fit the other.
    payload.append(security::_random_bytes(CHALLENGE_LEN - 5));
    return payload;
}

QString encode_challenge(const QByteArray& payload) {
    return _display(_encode(payload), CHALLENGE_GROUP);
}

QByteArray decode_challenge(const QString& text) {
    const QByteArray payload = _decode(_clean(text), CHALLENGE_LEN);
    if (static_cast<quint8>(payload[0]) != CHALLENGE_VERSION)
        throw UserError(QStringLiteral("Geçersiz veya desteklenmeyen destek kodu."));
    return payload;
}

qint64 challenge_user_id(const QByteArray& payload) {
    if (payload.size() < 5) throw std::invalid_argument("support code payload too short");
    qint64 id = 0;
    // The cast to quint8 keeps a byte above 127 from turning negative and filling the upper bits
    // of the id.
    for (int index = 1; index <= 4; ++index) id = (id << 8) | static_cast<quint8>(payload[index]);
    return id;
}

QString encode_response(const QByteArray& signature) {
    return _display(_encode(signature), RESPONSE_GROUP);
}

QByteArray decode_response(const QString& text) {
    return _decode(_clean(text), SIGNATURE_LEN);
}

bool verify_response(const QByteArray& payload, const QString& response,
                     const QByteArray& public_key) {
    QByteArray signature;
    try {
        signature = decode_response(response);
    } catch (const UserError&) {
        // Text that cannot be a signature counts as a wrong response, not as an error for the
        // caller to handle.
        return false;
    }
    return ed25519_verify(payload, signature, public_key);
}

}  // namespace zembra::recovery
