/*
 * Tests account recovery from the text form of its codes up to the service calls that change
 * users. The first tests take plain functions: base-32 text, cleaning of typed input, hashes,
 * support codes and signed responses. The later ones drive the service on a fresh Workspace and
 * read the users, recovery_challenges and audit tables afterwards. Technical-service recovery runs
 * in a fixed order: activate the mode, create a support code, sign its payload, then reset the PIN
 * with the response. Refusals are compared by their exact message, often together with a
 * before-and-after picture of the data.
 */
#include "accounts_fixture.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/recovery.h"
#include "core/security.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace zembra;
using namespace accounts_test;

namespace {

const QString PIN_RULE = QStringLiteral("PIN tam 4 rakam olmalı.");
// One message serves an unknown name, an inactive user, a user without a code and a wrong code, so
// the answer does not tell which of them it was.
const QString WRONG_CODE = QStringLiteral("Kullanıcı adı veya kurtarma kodu hatalı.");
const QString NOT_VERIFIED = QStringLiteral("Teknik servis kodu doğrulanamadı.");
const QString UNKNOWN_USER = QStringLiteral("Kullanıcı bulunamadı.");
// Start of the fake clock. Expected times follow from it: one advance of 60 seconds gives
// 14:31:00, a second one 14:32:00.
const QDateTime START(QDate(2024, 3, 5), QTime(14, 30, 0));

// 15 bytes 100..114 and 16 payload bytes, encoded outside this program by the rule of the
// module's base-32.
const QString CODE_OF_100_TO_114 = QStringLiteral("EKLQETVAF7P8QV5FFTRR2WDL");
// The salt exactly as it stands inside the hashes below, which lets a test find and spoil it
// there.
const QString SALT = QStringLiteral("000102030405060708090a0b0c0d0e0f");
// Four parts divided by dollar signs: scheme, iteration count, salt in hex and derived key in hex.
const QString CODE_HASH_50000 = QStringLiteral(
    "pbkdf2_sha256$50000$000102030405060708090a0b0c0d0e0f$"
    "89a1fff52f8f8ed70921098c0ff4f4b67071cd1405311cbddd646e11a1d64ab2");
// The key is right for its own 49999 iterations, so a refusal can come only from the count and not
// from a mismatch.
const QString CODE_HASH_49999 = QStringLiteral(
    "pbkdf2_sha256$49999$000102030405060708090a0b0c0d0e0f$"
    "453d692355e87b457ef3ff92518b2f0441440a27ecf5427b54388db9faaa8d9f");

QByteArray bytes_from(int first, int size) {
    QByteArray bytes;
    for (int index = 0; index < size; ++index) bytes.append(static_cast<char>(first + index));
    return bytes;
}

// Sixteen bytes: version 01, the user id 00003039 with the highest byte first, which is 12345, and
// eleven bytes a0 to aa in the place of the random part.
QByteArray sample_payload() {
    return QByteArray::fromHex("0100003039a0a1a2a3a4a5a6a7a8a9aa");
}

// The result is dereferenced unchecked, so the id must belong to an existing user.
Record user_row(Database& db, qint64 id) {
    return *db.one("SELECT * FROM users WHERE id=?", {id});
}

// Replaces one character of the code's text by another of the alphabet, far from the end, so
// that the signature bytes really change.
QString altered(const QString& response, qsizetype position) {
    // The position must fall on a code character and not on a dash. The last character is a poor
    // choice: 64 bytes are 512 bits but 103 characters carry 515, so three bits of the last one
    // are padding and a change there could decode to the same bytes.
    QString text = response;
    text[position] = text[position] == u'2' ? u'3' : u'2';
    return text;
}

}  // namespace

class TestRecovery : public QObject {
    Q_OBJECT

  private slots:
    // --- text form ---

    void encoding_matches_the_rule() {
        QCOMPARE(recovery::_encode(bytes_from(100, 15)), CODE_OF_100_TO_114);
        // 128 bits need 26 characters. The last three bits, 010, are filled up with zeros on the
        // right to 01000, which is 8 and gives the closing A.
        QCOMPARE(recovery::_encode(sample_payload()), QStringLiteral("26222E3TN4JU7AX6NQMCHC7BPA"));
        QCOMPARE(recovery::_encode(bytes_from(0, 64)),
                 QStringLiteral("222J62S62N52G42B3A7JS5AG3WA346JM4JCKE7SS56F3Q92X5SHL2AB46EL4CBK9"
                                "72NLNCTE7NR4YE3K8ATMAFBQ8WW5LGKV9JYMWHS"));
        // The caller names the number of bytes wanted, because padding bits mean that the text
        // alone does not settle it.
        QCOMPARE(recovery::_decode(CODE_OF_100_TO_114, 15), bytes_from(100, 15));
        QCOMPARE(recovery::_decode(recovery::_encode(bytes_from(0, 64)), 64), bytes_from(0, 64));
    }

    void decoding_ignores_surplus_and_refuses_short_or_foreign_text() {
        // Fifteen bytes need 24 characters; whatever follows them is not read.
        QCOMPARE(recovery::_decode(CODE_OF_100_TO_114 + "ZZZ", 15), bytes_from(100, 15));
        // 23 characters carry 115 bits, five short of the 120 needed.
        QCOMPARE(refusal_of([] { recovery::_decode(CODE_OF_100_TO_114.left(23), 15); }),
                 QStringLiteral("Kod uzunluğu geçersiz."));
        // The O brings the text back to full length, so this time the length passes and the
        // foreign character is what gets refused.
        QCOMPARE(refusal_of([] { recovery::_decode(CODE_OF_100_TO_114.left(23) + "O", 15); }),
                 QStringLiteral("Kod yalnızca izin verilen karakterleri içerebilir."));
    }

    // The rows show the rules: case does not matter, spaces vanish, dashes and underscores divide
    // groups, and KRV is dropped only when it stands alone as the first group.
    void cleaning_typed_codes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("display form") << "KRV-EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL" << CODE_OF_100_TO_114;
        QTest::newRow("lower case") << "krv-eklq-etva-f7p8-qv5f-ftrr-2wdl" << CODE_OF_100_TO_114;
        QTest::newRow("spaces inside groups")
            << "  KRV-EK LQ-ETVA-F7P8-QV 5F-FTRR-2WDL " << CODE_OF_100_TO_114;
        QTest::newRow("underscores") << "KRV_EKLQ_ETVA_F7P8_QV5F_FTRR_2WDL" << CODE_OF_100_TO_114;
        QTest::newRow("without prefix") << "EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL" << CODE_OF_100_TO_114;
        QTest::newRow("doubled dashes")
            << "KRV--EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL-" << CODE_OF_100_TO_114;
        // The space is removed and does not divide, so KRV sticks to the first group. K, R and V
        // are letters of the alphabet, so they stay and the result is three characters too long.
        QTest::newRow("space after prefix") << "KRV EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL"
                                            << "KRV" + CODE_OF_100_TO_114;
        QTest::newRow("prefix run together") << "KRVEKLQ-ETVA-F7P8-QV5F-FTRR-2WDL"
                                             << "KRV" + CODE_OF_100_TO_114;
        // Characters outside the alphabet are dropped without a refusal. Here an O typed in place
        // of the D leaves 23 characters instead of 24, so the code can no longer match.
        QTest::newRow("O, 0, 1 and I dropped") << "KRV-EKLQ-ETVA-F7P8-QV5F-FTRR-2WOL01I"
                                               << "EKLQETVAF7P8QV5FFTRR2WL";
        QTest::newRow("absent") << QString() << QString();
    }
    void cleaning_typed_codes() {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(recovery::_clean(typed), cleaned);
    }

    // --- recovery codes ---

    void generated_codes_have_the_display_form() {
        const QString first = recovery::generate_recovery_code();
        const QString second = recovery::generate_recovery_code();
        // Six groups of four are the 24 characters of 15 bytes. With the prefix and six dashes
        // that makes 3 + 6 * 5 = 33.
        const QRegularExpression form("^KRV(-[2-9A-HJ-NP-Z]{4}){6}$");
        QVERIFY(form.match(first).hasMatch());
        QCOMPARE(first.size(), 33);
        // Two equal codes in a row would mean that the generator does not draw afresh.
        QVERIFY(first != second);
    }

    void recovery_code_hash_and_typed_forms() {
        const QString code = recovery::_display(CODE_OF_100_TO_114, 4);
        QCOMPARE(code, QStringLiteral("KRV-EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL"));
        const QString hash = recovery::hash_recovery_code(code);
        // New hashes are made with 260000 iterations, while checking also accepts older ones with
        // fewer, down to the limit tested in recovery_hash_rules.
        QVERIFY(QRegularExpression("^pbkdf2_sha256\\$260000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")
                    .match(hash)
                    .hasMatch());
        // Mixed separators and lower case still clean to the same 24 characters, since the
        // underscore after krv sets the prefix apart.
        QVERIFY(recovery::verify_recovery_code(" krv_eklq etva_f7p8-qv5f-ftrr-2wdl", hash));
        // With a space after the prefix, KRV remains part of the code, which then has 27
        // characters and does not match.
        QVERIFY(!recovery::verify_recovery_code("KRV EKLQ-ETVA-F7P8-QV5F-FTRR-2WDL", hash));
        QVERIFY(!recovery::verify_recovery_code("KRV-EKLQ-ETVA-F7P8-QV5F-FTRR-2WOL", hash));
    }

    // Each row but the first spoils one thing in a stored hash. The answer must be false and not
    // an exception, because the test calls verify_recovery_code without catching anything.
    void recovery_hash_rules_data() {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("verifies");
        // Together with the next row this fixes the lowest accepted count at 50000.
        QTest::newRow("50000 iterations, made elsewhere") << CODE_HASH_50000 << true;
        QTest::newRow("49999 iterations, key matching them") << CODE_HASH_49999 << false;
        QTest::newRow("empty") << QString() << false;
        // The text must split into exactly four parts; a trailing dollar sign already makes an
        // empty fifth.
        QTest::newRow("fifth part") << CODE_HASH_50000 + "$" << false;
        // Only the first salt digit becomes g, so the length stays right and the hex check alone
        // is tested.
        QTest::newRow("salt not hexadecimal")
            << QString(CODE_HASH_50000).replace(SALT, "g" + SALT.mid(1)) << false;
        QTest::newRow("other scheme")
            << QString(CODE_HASH_50000).replace("pbkdf2_sha256", "pbkdf2_sha1") << false;
    }
    void recovery_hash_rules() {
        QFETCH(QString, hash);
        QFETCH(bool, verifies);
        QCOMPARE(recovery::verify_recovery_code(CODE_OF_100_TO_114, hash), verifies);
    }

    // --- support and response codes ---

    void support_code_payload_and_form() {
        const QByteArray payload = recovery::build_challenge_payload(0x01020304);
        QCOMPARE(payload.size(), recovery::CHALLENGE_LEN);
        // Version byte 01, followed by the user id with its highest byte first: 0x01020304 becomes
        // 01 02 03 04.
        QCOMPARE(payload.left(5), QByteArray::fromHex("0101020304"));
        // The bytes after the id differ between two calls for the same user, which keeps an answer
        // to one support code from fitting another.
        QVERIFY(payload.mid(5) != recovery::build_challenge_payload(0x01020304).mid(5));
        QCOMPARE(recovery::challenge_user_id(payload), 0x01020304);
        QCOMPARE(recovery::challenge_user_id(sample_payload()), 12345);

        const QString text = recovery::encode_challenge(sample_payload());
        QCOMPARE(text, QStringLiteral("KRV-26222-E3TN4-JU7AX-6NQMC-HC7BP-A"));
        QCOMPARE(recovery::decode_challenge(text), sample_payload());
        // Typed support codes go through the same cleaning: lower case and a missing prefix are
        // accepted.
        QCOMPARE(recovery::decode_challenge(text.toLower().remove("krv-")), sample_payload());
        // Cuts off the last dash and the single character after it. The 25 characters left hold
        // 125 bits, too few for 128.
        QCOMPARE(refusal_of([&] { recovery::decode_challenge(text.left(text.size() - 2)); }),
                 QStringLiteral("Kod uzunluğu geçersiz."));
        // The text is well formed and of the right length, so only the version byte can be what is
        // refused.
        QByteArray other_version = sample_payload();
        other_version[0] = 2;
        QCOMPARE(refusal_of([&] {
                     recovery::decode_challenge(recovery::encode_challenge(other_version));
                 }),
                 QStringLiteral("Geçersiz veya desteklenmeyen destek kodu."));
    }

    void response_code_form() {
        const QString text = recovery::encode_response(bytes_from(0, 64));
        // 64 bytes are 512 bits and need 103 characters, that is twenty groups of five and one of
        // three.
        QVERIFY(QRegularExpression("^KRV(-[2-9A-HJ-NP-Z]{5}){20}-[2-9A-HJ-NP-Z]{3}$")
                    .match(text)
                    .hasMatch());
        QCOMPARE(recovery::decode_response(text), bytes_from(0, 64));
        // 102 characters hold 510 bits, two fewer than a whole response needs.
        QCOMPARE(refusal_of([&] { recovery::decode_response(text.chopped(1)); }),
                 QStringLiteral("Kod uzunluğu geçersiz."));
    }

    // Unlike decode_response, verify_response turns a short or empty text into false, so its
    // callers have just one kind of failure to handle.
    void signatures_are_checked_with_the_given_key() {
        const Signer service_key;
        const Signer other_key;
        const QByteArray payload = sample_payload();
        const QString response = recovery::encode_response(service_key.sign(payload));
        const QByteArray key = service_key.public_key();

        QVERIFY(recovery::verify_response(payload, response, key));
        QVERIFY(recovery::verify_response(payload, response.toLower(), key));
        // A surplus group does not matter, since decoding stops after the 103 characters it needs.
        QVERIFY(recovery::verify_response(payload, response + "-ABCDE", key));

        QVERIFY(!recovery::verify_response(payload, response, other_key.public_key()));
        QVERIFY(!recovery::verify_response(
            payload, recovery::encode_response(other_key.sign(payload)), key));
        QByteArray other_payload = payload;
        // Flips one bit in the last payload byte: the signature covers the random part too, not
        // just version and user id.
        other_payload[15] = static_cast<char>(other_payload[15] ^ 1);
        QVERIFY(!recovery::verify_response(other_payload, response, key));
        QVERIFY(!recovery::verify_response(payload, response.chopped(1), key));
        // A response is 127 characters long: the prefix, twenty groups with their dashes and a
        // last group of three with its own. Position 4 is the first character after KRV- and 127 -
        // 5 = 122 lies in the last full group; none of the four positions is a dash.
        for (const qsizetype position :
             {qsizetype(4), qsizetype(40), qsizetype(80), response.size() - 5})
            QVERIFY2(!recovery::verify_response(payload, altered(response, position), key),
                     qPrintable(QString::number(position)));
        QVERIFY(!recovery::verify_response(payload, QString(), key));
        // A key one byte short must give false too.
        QVERIFY(!recovery::verify_response(payload, response, key.left(31)));
        // The build's key is the default; it belongs to nobody in this test.
        QCOMPARE(recovery::tech_service_public_key().size(), 32);
        QVERIFY(!recovery::verify_response(payload, response));
    }

    // --- issue_recovery_code ---

    void issue_recovery_code_needs_a_signed_in_user() {
        Workspace w;
        QCOMPARE(refusal_of([&] { w.service->issue_recovery_code(); }),
                 QStringLiteral("Önce giriş yapın."));
    }

    void issuing_replaces_the_code_and_ends_technical_service_mode() {
        Workspace w;
        clock::Fake fake(START);
        const qint64 id = add_user(*w.db, {.name = "kasa", .role = "user", .must_change = 1});
        // Puts the user into the state that issuing has to clear: an old hash, the mode switched
        // on and a revocation time. Each of them is checked below.
        w.db->connection().exec(
            "UPDATE users SET recovery_hash='old', tech_service_active=1, "
            "recovery_revoked_at='2024-01-01T00:00:00' WHERE id=?",
            {id});
        // Signs in by id without a PIN, which leaves the pending PIN change in place.
        w.service->_sign_in(id);
        const QString code = w.service->issue_recovery_code();  // passes a pending PIN change
        const Record row = user_row(*w.db, id);
        QVERIFY(recovery::verify_recovery_code(code, row.text("recovery_hash")));
        QCOMPARE(row.text("recovery_created_at"), QStringLiteral("2024-03-05T14:30:00"));
        QVERIFY(row.is_null("recovery_revoked_at"));
        QCOMPARE(row.integer("tech_service_active"), 0);
        // The service keeps its own record of the signed-in user. It must be read again after the
        // change, or it would still show the old hash.
        QCOMPARE(w.service->user()->text("recovery_hash"), row.text("recovery_hash"));
        const Record entry = *w.db->one("SELECT * FROM audit");
        QCOMPARE(entry.text("action"), QStringLiteral("Normal kurtarma kodu oluşturuldu"));
        QCOMPARE(entry.integer("user_id"), id);
        QCOMPARE(entry.text("entity_id"), QString::number(id));
    }

    // --- reset_pin_with_recovery_code ---

    void reset_with_recovery_code() {
        Workspace w;
        const qint64 id = add_user(*w.db, {.name = "kasa", .role = "user", .must_change = 1});
        // The account is locked far into the future: recovery must work in spite of the lock and
        // also lift it.
        w.db->connection().exec(
            "UPDATE users SET failures=5, locked_until='2099-01-01T00:00:00', "
            "recovery_hash=? WHERE id=?",
            {CODE_HASH_50000, id});
        const QString typed = "krv-" + CODE_OF_100_TO_114.toLower();
        // The name is trimmed and compared without regard to case. The new PIN is text, so its
        // leading zeros count.
        const Record before = w.service->reset_pin_with_recovery_code(" KASA ", typed, "0042");
        QCOMPARE(before.integer("id"), id);
        QCOMPARE(before.integer("failures"), 5);  // as read before the reset
        const Record row = user_row(*w.db, id);
        // A PIN chosen through recovery settles the pending change, so the user is not asked for
        // another one at the next login.
        QCOMPARE(row.integer("must_change"), 0);
        QCOMPARE(row.integer("failures"), 0);
        QVERIFY(row.is_null("locked_until"));
        QCOMPARE(row.text("credential_kind"), QStringLiteral("pin"));
        QCOMPARE(row.text("recovery_hash"), CODE_HASH_50000);  // the code stays valid
        QVERIFY(security::verify_password("0042", row.text("password")));
        const Record entry = *w.db->one("SELECT * FROM audit");
        QCOMPARE(entry.text("action"), QStringLiteral("Kurtarma kodu kullanılarak PIN sıfırlandı"));
        QCOMPARE(entry.integer("user_id"), id);
        QCOMPARE(entry.text("entity_id"), QString::number(id));

        // The same code works again.
        w.service->reset_pin_with_recovery_code("kasa", CODE_OF_100_TO_114, "0043");
        // One audit entry for each of the two resets.
        QCOMPARE(count(*w.db, "SELECT COUNT(*) FROM audit"), 2);
    }

    void recovery_code_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown user") << "yok" << CODE_OF_100_TO_114 << "0042" << WRONG_CODE;
        QTest::newRow("inactive user") << "pasif" << CODE_OF_100_TO_114 << "0042" << WRONG_CODE;
        QTest::newRow("user without code") << "yeni" << CODE_OF_100_TO_114 << "0042" << WRONG_CODE;
        // Changes the last character only, so the code has the right length and alphabet and fails
        // on the hash alone.
        QTest::newRow("wrong code") << "kasa" << CODE_OF_100_TO_114.left(23) + "2"
                                    << "0042" << WRONG_CODE;
        // The PIN rule is reported here because the code itself is right.
        QTest::newRow("right code, bad PIN") << "kasa" << CODE_OF_100_TO_114 << "42" << PIN_RULE;
        // This user's row still holds the matching hash; the tech_service_active flag alone makes
        // the service refuse it.
        QTest::newRow("technical-service mode, old code")
            << "servis" << CODE_OF_100_TO_114 << "0042" << TECH_SERVICE_REVOKED_MESSAGE;
    }
    void recovery_code_refusals() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, pin);
        QFETCH(QString, message);
        Workspace w;
        for (const char* user : {"kasa", "pasif", "servis"}) {
            const qint64 id = add_user(*w.db, {.name = user, .role = "user"});
            w.db->connection().exec("UPDATE users SET recovery_hash=? WHERE id=?",
                                    {CODE_HASH_50000, id});
        }
        // Gets no hash, which makes it the user without a code.
        add_user(*w.db, {.name = "yeni", .role = "user"});
        w.db->connection().exec("UPDATE users SET active=0 WHERE username='pasif'");
        w.db->connection().exec("UPDATE users SET tech_service_active=1 WHERE username='servis'");
        const QString before = data_state(*w.db);
        QCOMPARE(refusal_of([&] { w.service->reset_pin_with_recovery_code(name, code, pin); }),
                 message);
        // The check that comes before the safety copy refuses alike; the PIN is not its part.
        QCOMPARE(refusal_of([&] { w.service->check_recovery_code(name, code); }),
                 message == PIN_RULE ? QStringLiteral("(no refusal)") : message);
        // Neither the refused reset nor the earlier check may leave a trace in the data.
        QCOMPARE(data_state(*w.db), before);
    }

    // --- technical-service recovery ---

    void unknown_users_for_technical_service() {
        Workspace w;
        add_user(*w.db, {.name = "pasif", .active = 0});
        const QString before = data_state(*w.db);
        // An inactive user is answered just like a name that does not exist, by all four calls.
        for (const QString name : {"yok", "pasif"}) {
            QCOMPARE(refusal_of([&] { w.service->activate_tech_service_recovery(name); }),
                     UNKNOWN_USER);
            QCOMPARE(refusal_of([&] { w.service->create_tech_service_challenge(name); }),
                     UNKNOWN_USER);
            // The response x would be refused as well, so this message shows that the user is
            // looked up before the response is judged.
            QCOMPARE(refusal_of([&] { w.service->reset_pin_with_tech_service(name, "x", "1234"); }),
                     UNKNOWN_USER);
            QCOMPARE(refusal_of([&] { w.service->check_recovery_user(name); }), UNKNOWN_USER);
        }
        QCOMPARE(data_state(*w.db), before);
        add_user(*w.db, {.name = "kasa", .role = "user"});
        QCOMPARE(refusal_of([&] { w.service->check_recovery_user(" KASA "); }),
                 QStringLiteral("(no refusal)"));
    }

    void technical_service_mode_revokes_the_code_but_not_the_pin() {
        Workspace w;
        clock::Fake fake(START);
        const qint64 id = add_user(*w.db, {"admin"});
        w.db->connection().exec("UPDATE users SET recovery_hash=? WHERE id=?",
                                {CODE_HASH_50000, id});
        const QString before = data_state(*w.db);
        // A support code can be had only after the mode is switched on; the refused attempt leaves
        // the data unchanged.
        QCOMPARE(refusal_of([&] { w.service->create_tech_service_challenge("admin"); }),
                 QStringLiteral("Önce teknik servis kurtarma modunu etkinleştirin."));
        QCOMPARE(data_state(*w.db), before);

        QCOMPARE(w.service->activate_tech_service_recovery("ADMIN").integer("id"), id);
        Record row = user_row(*w.db, id);
        QVERIFY(row.text("recovery_hash").isEmpty());
        QCOMPARE(row.text("recovery_revoked_at"), QStringLiteral("2024-03-05T14:30:00"));
        QCOMPARE(row.integer("tech_service_active"), 1);
        // One activation writes two entries in this order: the mode switched on, then the code
        // cancelled.
        const Records audit = w.db->rows("SELECT * FROM audit ORDER BY id");
        QCOMPARE(audit.size(), size_t(2));
        QCOMPARE(audit[0].text("action"),
                 QStringLiteral("Teknik servis kurtarma modu etkinleştirildi"));
        QCOMPARE(audit[1].text("action"), QStringLiteral("Normal kurtarma kodu iptal edildi"));
        for (const Record& entry : audit) {
            QCOMPARE(entry.integer("user_id"), id);
            QCOMPARE(entry.text("entity"), QStringLiteral("users"));
            QCOMPARE(entry.text("entity_id"), QString::number(id));
        }

        // The right code is refused with the message about the mode and not as a wrong code, so
        // the user learns why it stopped working.
        QCOMPARE(refusal_of([&] {
                     w.service->reset_pin_with_recovery_code("admin", CODE_OF_100_TO_114, "0042");
                 }),
                 TECH_SERVICE_REVOKED_MESSAGE);
        QVERIFY(TECH_SERVICE_REVOKED_MESSAGE.split(u'\n').size() == 4);
        // Only the recovery code is revoked. The PIN keeps working while the mode is on.
        QCOMPARE(w.service->login("admin", "1234").integer("id"), id);

        fake.advance_seconds(60);
        w.service->activate_tech_service_recovery("admin");  // again: stamped and audited again
        QCOMPARE(user_row(*w.db, id).text("recovery_revoked_at"),
                 QStringLiteral("2024-03-05T14:31:00"));
        // Two activations with two entries each. The count goes by action, so other entries do not
        // disturb it.
        QCOMPARE(count(*w.db,
                       "SELECT COUNT(*) FROM audit WHERE action IN ("
                       "'Teknik servis kurtarma modu etkinleştirildi',"
                       "'Normal kurtarma kodu iptal edildi')"),
                 4);
    }

    void only_the_newest_support_code_is_answered_once() {
        Workspace w;
        clock::Fake fake(START);
        const Signer technical_service;
        // Replaces the build's key, whose private half the test does not have, by one it can sign
        // with.
        w.service->set_tech_service_public_key(technical_service.public_key());
        const qint64 id = add_user(*w.db, {"admin"});
        w.service->activate_tech_service_recovery("admin");
        // Plays the technical service: it signs the decoded payload bytes and not the text, so
        // dashes and case of the support code have no influence on the signature.
        auto answer = [&](const QString& support_code) {
            return recovery::encode_response(
                technical_service.sign(recovery::decode_challenge(support_code)));
        };

        const QString first = w.service->create_tech_service_challenge("admin");
        QVERIFY(QRegularExpression("^KRV(-[2-9A-HJ-NP-Z]{5}){5}-[2-9A-HJ-NP-Z]$")
                    .match(first)
                    .hasMatch());
        QCOMPARE(recovery::challenge_user_id(recovery::decode_challenge(first)), id);
        fake.advance_seconds(60);
        const QString second = w.service->create_tech_service_challenge("admin");
        const Records rows = w.db->rows("SELECT * FROM recovery_challenges ORDER BY id");
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].text("challenge"), first);
        // Creating the second code closes the first at that same moment, so at most one support
        // code of a user is open.
        QCOMPARE(rows[0].text("invalidated_at"), QStringLiteral("2024-03-05T14:31:00"));
        QCOMPARE(rows[1].text("challenge"), second);
        QVERIFY(rows[1].is_null("invalidated_at") && rows[1].is_null("used_at"));
        const Records created =
            w.db->rows("SELECT * FROM audit WHERE action='Teknik servis destek kodu oluşturuldu'");
        QCOMPARE(created.size(), size_t(2));
        QCOMPARE(created[1].text("entity"), QStringLiteral("recovery_challenges"));
        QCOMPARE(created[1].text("entity_id"), QString::number(id));  // the user, not the code
        QCOMPARE(created[1].integer("user_id"), id);

        // Refusals that change nothing, each with a response that verifies for nothing here.
        const QString response = answer(second);
        const QString before = data_state(*w.db);
        const Signer stranger;
        // In order: a genuine signature for the code that was replaced, a foreign key on the
        // current code, a text one character short, one changed character and no text at all. One
        // shared message answers them all.
        const QStringList forged = {
            answer(first),
            recovery::encode_response(stranger.sign(recovery::decode_challenge(second))),
            response.chopped(1),
            altered(response, 30),
            QString(),
        };
        for (const QString& attempt : forged)
            QCOMPARE(refusal_of(
                         [&] { w.service->reset_pin_with_tech_service("admin", attempt, "0042"); }),
                     NOT_VERIFIED);
        // A valid response with a bad PIN leaves the support code open.
        QCOMPARE(
            refusal_of([&] { w.service->reset_pin_with_tech_service("admin", response, "42"); }),
            PIN_RULE);
        // Covers the five forged attempts and the bad PIN together: the support code is still
        // open, so the valid response can be used next.
        QCOMPARE(data_state(*w.db), before);

        fake.advance_seconds(60);
        // Returns the user and a fresh recovery code. The code is handed out in this result, while
        // the users row keeps only its hash.
        const auto [user, code] =
            w.service->reset_pin_with_tech_service("admin", response.toLower(), "0042");
        QCOMPARE(user.integer("id"), id);
        const Record row = user_row(*w.db, id);
        // Success undoes the activation: the mode is off, the revocation time is cleared and a
        // normal recovery code exists again.
        QCOMPARE(row.integer("tech_service_active"), 0);
        QVERIFY(row.is_null("recovery_revoked_at"));
        QCOMPARE(row.text("recovery_created_at"), QStringLiteral("2024-03-05T14:32:00"));
        QCOMPARE(row.integer("must_change"), 0);
        QVERIFY(recovery::verify_recovery_code(code, row.text("recovery_hash")));
        QVERIFY(security::verify_password("0042", row.text("password")));
        const Record used =
            *w.db->one("SELECT * FROM recovery_challenges WHERE challenge=?", {second});
        QCOMPARE(used.text("used_at"), QStringLiteral("2024-03-05T14:32:00"));

        // Newest first, so audit[2] is the oldest of the three: response verified, PIN reset, new
        // code created.
        const Records audit = w.db->rows("SELECT * FROM audit ORDER BY id DESC LIMIT 3");
        QCOMPARE(audit[2].text("action"), QStringLiteral("Teknik servis response doğrulandı"));
        QCOMPARE(audit[2].text("entity"), QStringLiteral("recovery_challenges"));
        // Here the id is that of the recovery_challenges row, unlike the creation entry above,
        // which holds the user's id under the same entity name.
        QCOMPARE(audit[2].text("entity_id"), used.text("id"));
        QCOMPARE(audit[1].text("action"), QStringLiteral("Teknik servis ile PIN sıfırlandı"));
        QCOMPARE(audit[0].text("action"), QStringLiteral("Yeni normal kurtarma kodu oluşturuldu"));
        for (const Record& entry : audit) QCOMPARE(entry.integer("user_id"), id);
        QCOMPARE(audit[1].text("entity_id"), QString::number(id));

        // Used once: the same response finds no open support code any more.
        QCOMPARE(
            refusal_of([&] { w.service->reset_pin_with_tech_service("admin", response, "0043"); }),
            NOT_VERIFIED);
    }

    // Issuing a code switches the mode off, yet the reset below succeeds. What it needs is an open
    // support code and a matching response, not the tech_service_active flag.
    void issuing_a_code_keeps_an_open_support_code() {
        Workspace w;
        const Signer technical_service;
        w.service->set_tech_service_public_key(technical_service.public_key());
        const qint64 id = add_user(*w.db, {"admin"});
        w.service->activate_tech_service_recovery("admin");
        const QString support_code = w.service->create_tech_service_challenge("admin");
        w.service->_sign_in(id);
        w.service->issue_recovery_code();
        const QString response = recovery::encode_response(
            technical_service.sign(recovery::decode_challenge(support_code)));
        QCOMPARE(
            w.service->reset_pin_with_tech_service("admin", response, "0042").first.integer("id"),
            id);
    }

    // --- secrets ---

    void secrets_reach_no_log_audit_row_message_or_file() {
        Workspace w;
        clock::Fake fake(START);
        const QString log_path = w.dir.filePath("logs/korva.log");
        QDir().mkpath(w.dir.filePath("logs"));
        log::attach(log_path, 2000000, 5);
        const Signer technical_service;
        w.service->set_tech_service_public_key(technical_service.public_key());

        QStringList messages;
        // Keeps the text of each refusal, so that the messages can be searched for secrets as
        // well.
        auto note = [&](const std::function<void()>& call) { messages << refusal_of(call); };
        // Each PIN has its own role: 7395, 8461 and 9582 become valid in turn, 6284 is the wrong
        // one at login, and 5173 is the new PIN in calls that are refused.
        const QString code = w.service->setup("admin", "7395");
        note([&] { w.service->login("admin", "6284"); });
        note([&] { w.service->login("yok", "6284"); });
        w.service->login("admin", "7395");
        note([&] { w.service->change_password("6284", "5173"); });
        // Position 5 is the second character of the first group, behind KRV-, so the code is wrong
        // but well formed.
        note([&] { w.service->reset_pin_with_recovery_code("admin", altered(code, 5), "5173"); });
        w.service->reset_pin_with_recovery_code("admin", code, "8461");
        w.service->activate_tech_service_recovery("admin");
        note([&] { w.service->reset_pin_with_recovery_code("admin", code, "5173"); });
        const QString support_code = w.service->create_tech_service_challenge("admin");
        const QString response = recovery::encode_response(
            technical_service.sign(recovery::decode_challenge(support_code)));
        note([&] {
            w.service->reset_pin_with_tech_service("admin", altered(response, 30), "5173");
        });
        const QString new_code =
            w.service->reset_pin_with_tech_service("admin", response, "9582").second;
        // The log is detached before it is read, so that the search runs on a finished file.
        log::detach();

        QString audit_text;
        // Takes every column of every row. The line break between values keeps the digits of two
        // neighbours from joining into something that looks like a PIN.
        for (const Record& row : w.db->rows("SELECT * FROM audit"))
            for (const QVariant& value : row.values()) audit_text += value.toString() + u'\n';
        QFile log_file(log_path);
        const QString log_text =
            log_file.open(QIODevice::ReadOnly) ? QString::fromUtf8(log_file.readAll()) : QString();
        QByteArray stored;
        // Recent changes may still be in the write-ahead log and not in the main file, so the raw
        // bytes of both are searched.
        for (const QString suffix : {"", "-wal"}) {
            QFile file(w.path() + suffix);
            if (file.open(QIODevice::ReadOnly)) stored += file.readAll();
        }
        const QString shown = messages.join(u'\n');
        // PINs are looked for in texts only. In the stored bytes four digits can also turn up by
        // chance, for example inside a hex hash.
        for (const QString pin : {"7395", "6284", "5173", "8461", "9582"}) {
            QVERIFY2(!audit_text.contains(pin), qPrintable(pin));
            QVERIFY2(!log_text.contains(pin), qPrintable(pin));
            QVERIFY2(!shown.contains(pin), qPrintable(pin));
        }
        for (const QString& secret : {code, new_code, response}) {
            // Looks for the form with dashes and for the cleaned one, since a leak after cleaning
            // would not contain the dashes. The support code is not among the secrets:
            // recovery_challenges stores it as it is.
            for (const QString& form : {secret, recovery::_clean(secret)}) {
                QVERIFY(!audit_text.contains(form));
                QVERIFY(!log_text.contains(form));
                QVERIFY(!shown.contains(form));
                QVERIFY(!stored.contains(form.toLatin1()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "test_recovery.moc"
