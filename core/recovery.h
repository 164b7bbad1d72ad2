#pragma once

#include <QByteArray>
#include <QString>

// Recovery codes, support codes and response codes: their text form, the hashing of recovery
// codes and the check of the technical service's signature.
namespace zembra::recovery {

// Digits 2 to 9 and the capital letters without I and O; a character's position is its value.
inline constexpr char ALPHABET[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr char DISPLAY_PREFIX[] = "KRV";
inline constexpr int RECOVERY_ITERATIONS = 260000;
// The technical service's Ed25519 public key as 64 hexadecimal digits; set by the build.
extern const char TECH_SERVICE_PUBLIC_KEY[];
inline constexpr int CHALLENGE_VERSION = 1;
inline constexpr int CHALLENGE_LEN = 16;
inline constexpr int SIGNATURE_LEN = 64;

// The 32 bytes of TECH_SERVICE_PUBLIC_KEY.
QByteArray tech_service_public_key();

QString generate_recovery_code();
// Hash text of the cleaned code with a fresh salt.
QString hash_recovery_code(const QString& code);
// False for an empty hash, a mismatch or a malformed hash; never fails.
bool verify_recovery_code(const QString& code, const QString& hash_text);

QByteArray build_challenge_payload(qint64 user_id);
QString encode_challenge(const QByteArray& payload);
// Fails on a text too short for a payload or a payload of another version.
QByteArray decode_challenge(const QString& text);
qint64 challenge_user_id(const QByteArray& payload);

QString encode_response(const QByteArray& signature);
// Fails on a text too short for a signature.
QByteArray decode_response(const QString& text);
// True when the text decodes to a valid Ed25519 signature of the payload under the key
// (32 raw bytes); false otherwise, never fails.
bool verify_response(const QByteArray& payload, const QString& response,
                     const QByteArray& public_key = tech_service_public_key());

// --- inner helpers ---

// The code as typed, reduced to its characters of the alphabet (see the cleaning rules).
QString _clean(const QString& text);
QString _encode(const QByteArray& bytes);
// The first `count` bytes that the characters carry; surplus characters are ignored.
QByteArray _decode(const QString& text, int count);
// "KRV" and the encoded text cut into groups, joined with "-".
QString _display(const QString& encoded, int group_size);

}  // namespace zembra::recovery
