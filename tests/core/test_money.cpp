/*
 * Pins down how money text and whole kurus amounts turn into each other: reading typed text or
 * integers, printing in long and short form, printing for an edit field, and regrouping a field
 * while someone types. Amounts are 64-bit integers in hundredths of a lira, so 12,50 is 1250. A
 * slot ending in _data fills a table, and QtTest runs the slot of the same name once per row.
 * Refusals are compared by their exact message, so a change of wording in the tested code has to
 * be repeated here.
 */
#include "core/error.h"
#include "core/money.h"
#include "core/money_input.h"
#include "support/refusal.h"

#include <QtTest>

using namespace zembra;
using zembra::testing::refusal_of;

namespace {

// These tell three outcomes apart: text that does not read as a number, a number whose sign or
// precision is not accepted, and one above the limit. A row also fails when the input is refused
// for the wrong one of the three.
const QString NOT_A_NUMBER = QStringLiteral("Geçerli tutar girin. Örnek: 12.500,50");
const QString NOT_POSITIVE = QStringLiteral("Tutar pozitif ve en fazla iki ondalıklı olmalı.");
const QString TOO_LARGE = QStringLiteral("Tutar üst sınırı aşıldı.");

}  // namespace

class TestMoney : public QObject {
    Q_OBJECT

  private slots:
    void cents_reads_turkish_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        // With a comma present the dots are dropped and the comma is the decimal mark: 12500,50
        // lira gives 1250050.
        QTest::newRow("grouped with decimals") << "12.500,50" << qint64(1250050);
        // Without a comma, a dot followed by three digits groups thousands, so this is 12500 lira;
        // the next row has two digits after the dot and reads as 12,50 lira.
        QTest::newRow("thousands grouping") << "12.500" << qint64(1250000);
        QTest::newRow("dot as decimal point") << "12.50" << qint64(1250);
        QTest::newRow("single decimal dot") << "1.5" << qint64(150);
        QTest::newRow("two groups") << "1.234.567" << qint64(123456700);
        QTest::newRow("spaces and TL") << "  1 250,5 TL " << qint64(125050);
        QTest::newRow("lira sign") << "₺12" << qint64(1200);
        // Three decimals pass when the third is zero, as 1,500 equals 1,50. The refused
        // counterpart is 12,345.
        QTest::newRow("harmless third zero") << "1,500" << qint64(150);
        QTest::newRow("dots before comma dropped") << "1.2.3,5" << qint64(12350);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("minus zero") << "-0" << qint64(0);
        // Zero stays zero whatever the exponent, so the exponent alone must not lead to the limit
        // message as it does for 1e999999999.
        QTest::newRow("zero with huge exponent") << "0e999999999" << qint64(0);
        QTest::newRow("exponent") << "1e3" << qint64(100000);
        QTest::newRow("largest") << "9.999.999.999,99" << qint64(MAX_CENTS);
        QTest::newRow("plus sign") << "+7" << qint64(700);
        // Padding zeros must not count towards the limit, in front here and behind the comma in
        // the last row.
        QTest::newRow("leading zeros") << "000000000000000000000012,30" << qint64(1230);
        QTest::newRow("bare fraction") << ",5" << qint64(50);
        QTest::newRow("trailing comma") << "5," << qint64(500);
        QTest::newRow("many trailing zeros") << "3,10000000000000000000000" << qint64(310);
    }
    void cents_reads_turkish_text() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(cents(text), expected);
    }

    void cents_refuses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << NOT_A_NUMBER;
        QTest::newRow("blank") << "   " << NOT_A_NUMBER;
        QTest::newRow("letters") << "abc" << NOT_A_NUMBER;
        QTest::newRow("two commas") << "1,2,3" << NOT_A_NUMBER;
        QTest::newRow("unicode minus") << "\u22125" << NOT_A_NUMBER;
        QTest::newRow("lower-case tl") << "12 tl" << NOT_A_NUMBER;
        QTest::newRow("lone exponent") << "1e" << NOT_A_NUMBER;
        QTest::newRow("lone sign") << "-" << NOT_A_NUMBER;
        // The dots do not form groups of three and there is no comma, so both count as decimal
        // points; in 1.2.3,5 the comma makes the same dots vanish.
        QTest::newRow("two decimal points") << "1.2.3" << NOT_A_NUMBER;
        QTest::newRow("three decimals") << "12,345" << NOT_POSITIVE;
        QTest::newRow("negative") << "-5" << NOT_POSITIVE;
        // Infinities and NaNs, with or without payload digits, count as readable numbers with an
        // unacceptable value. Letters after the word, as in NaNx, make the text unreadable
        // instead.
        QTest::newRow("infinity") << "Infinity" << NOT_POSITIVE;
        QTest::newRow("nan") << "NaN" << NOT_POSITIVE;
        QTest::newRow("nan with payload") << "NaN12" << NOT_POSITIVE;
        QTest::newRow("signalling nan with payload") << "sNaN7" << NOT_POSITIVE;
        QTest::newRow("negative nan with payload") << "-nan3" << NOT_POSITIVE;
        QTest::newRow("infinity in capitals") << "INF" << NOT_POSITIVE;
        QTest::newRow("nan with letters after") << "NaNx" << NOT_A_NUMBER;
        // Far more than two decimals, so it is refused rather than rounded to zero.
        QTest::newRow("tiny exponent") << "1e-999999999" << NOT_POSITIVE;
        QTest::newRow("one above the limit") << "10.000.000.000" << TOO_LARGE;
        // As lira this still fits in 64 bits, but times 100 it is about 1.2e20 and does not, so
        // the limit has to catch it before the value overflows.
        QTest::newRow("nineteen digits") << "1234567890123456789" << TOO_LARGE;
        QTest::newRow("huge exponent") << "1e999999999" << TOO_LARGE;
        QTest::newRow("exponent beyond 64 bits") << "1e99999999999999999999999" << TOO_LARGE;
        // Breaks two rules, being above the limit and having three decimals; the message about
        // decimals takes precedence.
        QTest::newRow("last kurus above") << "9999999999,991" << NOT_POSITIVE;
    }
    void cents_refuses() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(refusal_of([&] { cents(text); }), message);
    }

    void cents_of_numbers_reads_lira() {
        // An integer argument counts whole lira, so 125 gives 12500. Passing an amount already in
        // kurus would multiply it by 100 again.
        QCOMPARE(cents(125), qint64(12500));
        QCOMPARE(cents(qint64(9999999999LL)), qint64(999999999900LL));
        QCOMPARE(refusal_of([] { cents(qint64(10000000000LL)); }), TOO_LARGE);
        // 12.5 has an exact binary form and is refused all the same: the type of the argument
        // decides, not its value.
        QCOMPARE(refusal_of([] { cents(12.5); }),
                 QStringLiteral("Tutar için ondalık metin kullanın."));
        QCOMPARE(refusal_of([] { cents(1.0f); }),
                 QStringLiteral("Tutar için ondalık metin kullanın."));
    }

    void money_display_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "TL"
                              << "0,00 TL";
        QTest::newRow("five kurus") << qint64(5) << "TL"
                                    << "0,05 TL";
        // Integer division of -5 by 100 gives 0, which carries no sign, so the minus has to come
        // from the whole amount.
        QTest::newRow("minus five kurus") << qint64(-5) << "TL"
                                          << "\u22120,05 TL";
        QTest::newRow("thousand") << qint64(100000) << "TL"
                                  << "1.000,00 TL";
        QTest::newRow("million") << qint64(123456789) << "TL"
                                 << "1.234.567,89 TL";
        QTest::newRow("negative grouped") << qint64(-1234567) << "TL"
                                          << "\u221212.345,67 TL";
        QTest::newRow("other currency") << qint64(1250050) << "USD"
                                        << "12.500,50 USD";
        // The positive counterpart of this value does not fit in qint64, so plain negation would
        // overflow.
        QTest::newRow("smallest 64-bit") << std::numeric_limits<qint64>::min() << "TL"
                                         << "\u221292.233.720.368.547.758,08 TL";
    }
    void money_display() {
        QFETCH(qint64, amount);
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        QCOMPARE(money(amount, currency), expected);
    }

    void compact_money_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // The unit follows the size in lira, and decimals that are zero are dropped: 85000000
        // kurus is 850000 lira, hence 850 B and not 850,0 B.
        QTest::newRow("zero") << qint64(0) << 1 << "0 TL";
        QTest::newRow("half a lira") << qint64(50) << 1 << "0,5 TL";
        QTest::newRow("hundreds") << qint64(85000) << 1 << "850 TL";
        QTest::newRow("thousands") << qint64(85000000) << 1 << "850 B TL";
        QTest::newRow("millions") << qint64(150000000) << 1 << "1,5 Mn TL";
        QTest::newRow("billions") << qint64(720000000000) << 1 << "7,2 Mr TL";
        QTest::newRow("billions rounded") << qint64(724900000000) << 1 << "7,2 Mr TL";
        QTest::newRow("two places") << qint64(725000000000) << 2 << "7,25 Mr TL";
        QTest::newRow("whole unit") << qint64(300000000000000) << 1 << "3 Tn TL";
        QTest::newRow("thousand trillions") << qint64(123456700000000000) << 1 << "1.234,6 Tn TL";
        // 999960 lira is 999,96 B, which rounds to 1000 B at one place, so the unit has to move up
        // after rounding.
        QTest::newRow("rounds up a unit") << qint64(99996000) << 1 << "1 Mn TL";
        QTest::newRow("negative") << qint64(-250000000000) << 1 << "\u22122,5 Mr TL";
        // One kurus below zero rounds to 0, and the minus must go with it.
        QTest::newRow("negative near zero") << qint64(-1) << 1 << "0 TL";
        QTest::newRow("smallest 64-bit")
            << std::numeric_limits<qint64>::min() << 1 << "\u221292.233,7 Tn TL";
    }
    void compact_money() {
        QFETCH(qint64, amount);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        // Inside the class the slot hides the function of the same name, so the call needs
        // zembra::.
        QCOMPARE(zembra::compact_money(amount, QStringLiteral("TL"), decimals), expected);
    }

    void edit_money_and_back() {
        QCOMPARE(edit_money(0), QStringLiteral("0,00"));
        QCOMPARE(edit_money(1250050), QStringLiteral("12500,50"));
        QCOMPARE(edit_money(MAX_CENTS), QStringLiteral("9999999999,99"));
        // What edit_money() writes must come back through cents() unchanged, or saving an
        // untouched field would alter the amount.
        for (qint64 amount : {qint64(0), qint64(7), qint64(1250050), MAX_CENTS})
            QCOMPARE(cents(edit_money(amount)), amount);
    }

    void format_input_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("out_caret");
        const int invalid = int(InputState::Invalid), mid = int(InputState::Intermediate),
                  ok = int(InputState::Acceptable);
        QTest::newRow("empty") << "" << 0 << mid << "" << 0;
        QTest::newRow("groups on typing") << "1234" << 4 << ok << "1.234" << 5;
        // The caret keeps its place among the digits: two digits stand before it in 1234, and in
        // 1.234 that is position 3, past the new dot.
        QTest::newRow("caret in the middle") << "1234" << 2 << ok << "1.234" << 3;
        // Dots in a field being typed in are grouping left over from the previous text, so 12.34
        // becomes 1.234 here, whereas cents() takes a dot before two digits as a decimal point.
        QTest::newRow("moved dot") << "12.34" << 5 << ok << "1.234" << 5;
        QTest::newRow("fifth digit") << "1.2345" << 6 << ok << "12.345" << 6;
        QTest::newRow("lone comma") << "," << 1 << ok << "0," << 2;
        QTest::newRow("lone comma caret 0") << "," << 0 << ok << "0," << 0;
        QTest::newRow("trailing comma") << "12," << 3 << ok << "12," << 3;
        QTest::newRow("with decimals") << "12500,50" << 8 << ok << "12.500,50" << 9;
        QTest::newRow("largest") << "9999999999,99" << 13 << ok << "9.999.999.999,99" << 16;
        QTest::newRow("leading zeros stay") << "0001234" << 7 << ok << "0.001.234" << 9;
        QTest::newRow("dots alone") << "..." << 3 << mid << "" << 0;
        // An Invalid result hands back text and caret as they came.
        QTest::newRow("above the limit") << "10000000000" << 11 << invalid << "10000000000" << 11;
        QTest::newRow("third decimal")
            << "9999999999,991" << 14 << invalid << "9999999999,991" << 14;
        // The value is zero in this row and the next, so it is the length that decides: 18 digits
        // pass and 19 do not.
        QTest::newRow("nineteen zeros")
            << QString(19, u'0') << 19 << invalid << QString(19, u'0') << 19;
        QTest::newRow("eighteen zeros")
            << QString(18, u'0') << 18 << ok << "000.000.000.000.000.000" << 23;
        QTest::newRow("dot after comma") << "1,2.3" << 5 << invalid << "1,2.3" << 5;
        QTest::newRow("minus sign") << "-5" << 2 << invalid << "-5" << 2;
        QTest::newRow("letter") << "12a" << 3 << invalid << "12a" << 3;
        QTest::newRow("two commas") << "1,2," << 4 << invalid << "1,2," << 4;
        QTest::newRow("unchanged") << "1.234" << 2 << ok << "1.234" << 2;
        // One digit stands before the caret, so it moves from 2 to 1 when the dot goes.
        QTest::newRow("digit deleted in group") << "1.34" << 2 << ok << "134" << 1;
    }
    void format_input() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, state);
        QFETCH(QString, out);
        QFETCH(int, out_caret);
        const FormattedInput result = zembra::format_input(text, caret);
        QCOMPARE(int(result.state), state);
        QCOMPARE(result.text, out);
        QCOMPARE(result.caret, out_caret);
    }

    void format_input_typing_ten_million() {
        QString text;
        int caret = 0;
        for (QChar digit : QStringLiteral("10000000")) {
            text.insert(caret, digit);
            // The digit went in at the caret, so the position passed on is one further. Result
            // text and caret feed the next round, as in 1.000 plus 0, which is 1.0000 and becomes
            // 10.000.
            const FormattedInput result = zembra::format_input(text, caret + 1);
            QCOMPARE(result.state, InputState::Acceptable);
            text = result.text;
            caret = result.caret;
        }
        QCOMPARE(text, QStringLiteral("10.000.000"));
        QCOMPARE(caret, text.size());
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
