/*
 * Qt Test cases for PIN validation, password hashing and verification. Refusals are caught by
 * refusal_of and compared with the exact Turkish sentence, so a change of wording fails here too.
 * Verification is checked from two sides: texts that hash_password has just made, and texts that
 * hash_text builds from fixed salts and keys. A slot ending in _data supplies the rows for the
 * slot named without that ending, and the cases share only constants, so their order does not
 * matter.
 */
#include "core/error.h"
#include "support/refusal.h"
#include "core/security.h"

#include <QRegularExpression>
#include <QtTest>

using namespace zembra;
using zembra::testing::refusal_of;

namespace {

const QString PIN_RULE = QStringLiteral("PIN tam 4 rakam olmalı.");
// Sixteen bytes as 32 digits. The last six bytes, 0a to 0f, hold the letters that toUpper changes
// in the capitals case.
const QString SALT = QStringLiteral("000102030405060708090a0b0c0d0e0f");
// Keys below were derived outside this program for the PIN 1234 and the salt above.
const QString KEY_100000 =
    QStringLiteral("869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa");
// This key belongs to a count one below the lowest accepted one, so a refusal comes from the count
// and not from a wrong key.
const QString KEY_99999 =
    QStringLiteral("269c0ae7eec2321e8b85cdf25b50aa1eaf3a6f18f6c92344eb78738459b8b004");
const QString KEY_2000001 =
    QStringLiteral("3f12fd4b5030b5f40912be008e1939b17eb94188c3fef8b89ef0cb3651da5593");

// The count is text, not a number, so that rows can pass forms such as "+100000" or "1e5"
// unchanged.
QString hash_text(const QString& count, const QString& salt, const QString& key) {
    return QStringLiteral("pbkdf2_sha256$") + count + u'$' + salt + u'$' + key;
}


}  // namespace

class TestSecurity : public QObject {
    Q_OBJECT

  private slots:
    void validate_pin_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << "4827" << true;
        QTest::newRow("leading zeros") << "0007" << true;
        QTest::newRow("all zeros") << "0000" << true;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letter") << "123a" << false;
        // Four characters, and QChar::isDigit accepts each of them, so a check by length and
        // isDigit would let this row through.
        QTest::newRow("full-width digits") << QStringLiteral("１２３４") << false;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢٣٤") << false;
        QTest::newRow("space inside") << "12 4" << false;
        // Trimming would leave the valid 1234; the row demands that the value is judged as typed.
        QTest::newRow("space around") << " 1234" << false;
        // QString::toInt reads this as 123 and the length is four, so parsing plus a length check
        // is not enough.
        QTest::newRow("sign") << "+123" << false;
    }
    void validate_pin() {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        if (valid) {
            QCOMPARE(security::validate_pin(value), value);
        } else {
            QCOMPARE(refusal_of([&] { security::validate_pin(value); }), PIN_RULE);
        }
    }

    // Hashing applies the PIN rule itself: the first value fails by length, the second by its
    // characters.
    void hash_password_refuses_a_bad_pin() {
        QCOMPARE(refusal_of([] { security::hash_password("12345"); }), PIN_RULE);
        QCOMPARE(refusal_of([] { security::hash_password("abcd"); }), PIN_RULE);
    }

    void hash_text_form_and_fresh_salt() {
        const QString first = security::hash_password("0007");
        const QString second = security::hash_password("0007");
        const QRegularExpression form(
            QStringLiteral("^pbkdf2_sha256\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
        QVERIFY(form.match(first).hasMatch());
        QVERIFY(form.match(second).hasMatch());
        // Sections count from zero, so 2 is the salt. The same PIN hashed twice must get two
        // salts.
        QVERIFY(first.section(u'$', 2, 2) != second.section(u'$', 2, 2));
        // The zeros are part of the PIN: the same digits without them are another PIN.
        QVERIFY(security::verify_password("0007", first));
        QVERIFY(!security::verify_password("7", first));
    }

    // New hashes use 600000 iterations, yet 100000 verifies, because the count is taken from the
    // stored text.
    void verifies_a_hash_made_elsewhere() {
        QVERIFY(security::verify_password("1234", hash_text("100000", SALT, KEY_100000)));
        QVERIFY(!security::verify_password("1235", hash_text("100000", SALT, KEY_100000)));
    }

    // Each row must give false without an exception. Apart from the fault it is named after, a row
    // keeps its other parts good where it can, so that one check is tested at a time.
    void malformed_hash_texts_verify_false_data() {
        QTest::addColumn<QString>("hash");
        const QString good_count = QStringLiteral("100000");
        QTest::newRow("empty") << QString();
        QTest::newRow("too few iterations, key matching them")
            << hash_text("99999", SALT, KEY_99999);
        QTest::newRow("too many iterations, key matching them")
            << hash_text("2000001", SALT, KEY_2000001);
        QTest::newRow("fifth part") << hash_text(good_count, SALT, KEY_100000) + "$";
        QTest::newRow("three parts") << "pbkdf2_sha256$100000$" + SALT;
        QTest::newRow("other scheme") << "pbkdf2_sha512$100000$" + SALT + "$" + KEY_100000;
        // QByteArray::fromHex skips characters that are not hexadecimal, so decoding alone would
        // not notice this.
        QTest::newRow("salt not hexadecimal")
            << hash_text(good_count, "zz0102030405060708090a0b0c0d0e0f", KEY_100000);
        QTest::newRow("salt of odd length") << hash_text(good_count, SALT.left(31), KEY_100000);
        QTest::newRow("count with sign") << hash_text("+100000", SALT, KEY_100000);
        QTest::newRow("count with space") << hash_text(" 100000", SALT, KEY_100000);
        QTest::newRow("count not a number") << hash_text("1e5", SALT, KEY_100000);
        QTest::newRow("count empty") << hash_text("", SALT, KEY_100000);
        // Twenty digits, beyond the 64-bit unsigned maximum of 18446744073709551615.
        QTest::newRow("count overflowing") << hash_text("99999999999999999999", SALT, KEY_100000);
        QTest::newRow("key in capitals") << hash_text(good_count, SALT, KEY_100000.toUpper());
        QTest::newRow("key cut short") << hash_text(good_count, SALT, KEY_100000.left(63));
        // 62 digits and one letter of two UTF-8 bytes make 63 characters but 64 bytes, so a length
        // check on bytes would pass.
        QTest::newRow("key with non-Latin text")
            << hash_text(good_count, SALT, KEY_100000.left(62) + QStringLiteral("ş"));
    }
    void malformed_hash_texts_verify_false() {
        QFETCH(QString, hash);
        QVERIFY(!security::verify_password("1234", hash));
    }

    void salt_in_capitals_is_still_hexadecimal() {
        QVERIFY(security::verify_password("1234", hash_text("100000", SALT.toUpper(), KEY_100000)));
    }

    void legacy_passwords_of_up_to_256_characters() {
        // Derived outside this program with the same salt; the first character takes two
        // UTF-8 bytes.
        const QString password_256 = QStringLiteral("ş") + QString(255, u'a');
        // The limit counts characters, not bytes: the text above has 256 characters in 257 bytes
        // and verifies, while this one has 257 characters and must not.
        const QString password_257 = QStringLiteral("ş") + QString(256, u'a');
        QVERIFY(security::verify_password(
            password_256,
            hash_text("100000", SALT,
                      "a8f05fadd03bb9eb02333877e6a04dd1ea5176b04c12e5c5bf5ca4d475a8affb")));
        QVERIFY(!security::verify_password(
            password_257,
            hash_text("100000", SALT,
                      "97f0767a95b195e0b10afa303808579b44080907079b608c90e9dd56fc5c9e51")));
    }
};

// Runs the slots under QCoreApplication, without a display. The moc include has to follow because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSecurity)
#include "test_security.moc"
