#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// PINs and their stored hashes. A PIN is always text, so leading zeros stay.
namespace zembra::security {

inline constexpr int ITERATIONS = 600000;

// The value itself when it is exactly four ASCII digits; otherwise fails with the PIN rule.
QString validate_pin(const QString& value);

// A new hash text of the PIN with a fresh salt.
QString hash_password(const QString& pin);

// True when the candidate matches; false for a mismatch and for every malformed input. Any
// text up to 256 characters is a candidate, so legacy passwords verify too.
bool verify_password(const QString& candidate, const QString& hash_text);

// Does the work of one `verify_password` for a sign-in whose name matches no account, against
// a hash with this program's own parameters, and answers false. A refusal then takes as long
// for an unknown name as for a wrong PIN, so its time tells nobody which names exist.
bool verify_for_unknown_name(const QString& candidate);

// While an object of this class lives, each key derivation is noted in it with its iteration
// count, so that tests can tell how much work a call did without timing it. At most one lives
// at a time.
class DerivationLog {
  public:
    DerivationLog();
    ~DerivationLog();
    DerivationLog(const DerivationLog&) = delete;
    DerivationLog& operator=(const DerivationLog&) = delete;

    const std::vector<int>& iterations() const { return iterations_; }
    void note(int iterations) { iterations_.push_back(iterations); }

  private:
    std::vector<int> iterations_;
};

// --- shared with the recovery codes ---

// Bytes from the operating system's cryptographically secure source.
QByteArray _random_bytes(int count);

// "pbkdf2_sha256$<iterations>$<salt hex>$<key hex>" of the secret with a fresh salt.
QString _make_hash(const QByteArray& secret, int iterations);

// Checks the secret against a hash text whose iteration count lies within the given bounds;
// false for anything malformed, never fails.
bool _matches_hash(const QByteArray& secret, const QString& hash_text, int min_iterations,
                   int max_iterations);

}  // namespace zembra::security
