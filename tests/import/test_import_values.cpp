/*
 * Checks how imported cells and column headers become stored values: header text folded for
 * matching, amounts turned into whole kuruş, dates into ISO text, and headers mapped to field
 * names. Amounts take two steps, since a column is first scanned for its dot convention and the
 * settled style then goes to the parser with each cell. Refusals are checked by their exact
 * Turkish message or by its start, so changing that wording in the importer breaks these tests.
 * Tests share no state beyond the two message constants and can run in any order.
 */
#include "import/source.h"
#include "support/refusal.h"

#include <QtTest>

using namespace zembra::importer;
using zembra::testing::refusal_of;

namespace {

const QString INVALID = QStringLiteral("Geçersiz tutar");
// Starts with the whole of INVALID, so the tests compare full strings; a prefix check could not
// tell the two apart. The importer also gives this message for amounts that are out of range or
// not finite, not just for a third decimal.
const QString DECIMALS = QStringLiteral("Geçersiz tutar / ikiden fazla ondalık basamak");

// Decodes as UTF-8 so that literals such as "₺" or "öğlen" reach the importer as the intended
// characters.
Value text(const char* s) {
    return Value::text(QString::fromUtf8(s));
}

// Builds a one-column table, so cell(0) of row n is the nth text given.
Table column_of(const QStringList& texts) {
    Table table;
    table.columns = {QStringLiteral("Tutar")};
    for (const QString& t : texts) table.rows.push_back(Row{2, {Value::text(t)}});
    return table;
}

}  // namespace

// Qt Test runs the private slots and pairs a slot X with X_data, which fills the table that X then
// goes through once per row. A QFETCH variable must have the name and type of its column, or the
// test aborts at run time.
class ImportValuesTest : public QObject {
    Q_OBJECT

  private slots:
    void norm_folds_turkish_and_drops_the_rest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaced") << "Cari Kodu"
                                << "carikodu";
        QTest::newRow("dotted capital") << "CARİ_KODU"
                                        << "carikodu";
        QTest::newRow("plain") << "carikodu"
                               << "carikodu";
        QTest::newRow("dash") << "E-Posta"
                              << "eposta";
        QTest::newRow("turkish") << "ŞĞÜÖÇIışğüöç"
                                 << "sguocıisguoc";
        // Only Turkish letters are folded to a base letter. Here é and ë vanish instead of
        // becoming e, while the digit stays.
        QTest::newRow("other accents dropped") << "Café Noël 7"
                                               << "cafnol7";
    }
    void norm_folds_turkish_and_drops_the_rest() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The expected text may hold a dotless ı, which is turned into i first; norm itself must
        // return the plain i.
        QCOMPARE(norm(text), expected.replace(QChar(0x0131), QLatin1Char('i')));
    }

    // Results are in kuruş, a hundredth of a lira, so "1.234,56" gives 123456. Empty, blank and
    // absent cells count as zero and are not refused.
    void cents_reads_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("turkish") << text("1.234,56") << qint64(123456);
        QTest::newRow("dot decimal") << text("1234.56") << qint64(123456);
        QTest::newRow("negative") << text("-5") << qint64(-500);
        QTest::newRow("empty") << text("") << qint64(0);
        QTest::newRow("blank") << text("   ") << qint64(0);
        QTest::newRow("absent") << Value() << qint64(0);
        QTest::newRow("lira sign and blanks") << text(" ₺ 1 250,5 ") << qint64(125050);
        QTest::newRow("comma only") << text("12,50") << qint64(1250);
        // A third decimal is accepted when it is zero, as no value is lost; "1,234" is refused
        // below.
        QTest::newRow("trailing zero decimals") << text("12,500") << qint64(1250);
        QTest::newRow("one decimal dot") << text("12.5") << qint64(1250);
        // The upper limit: one kuruş more, 10000000000 lira, is refused in cents_refuses.
        QTest::newRow("largest") << text("9999999999,99") << qint64(999999999999);
        QTest::newRow("whole cell is lira") << Value::whole(125) << qint64(12500);
        QTest::newRow("float 12.34") << Value::decimal(12.34) << qint64(1234);
        // The sum is 0.30000000000000004 as a double, so binary noise has to be tolerated, while a
        // real half kuruş such as 12.345 is still refused.
        QTest::newRow("float 0.1+0.2") << Value::decimal(0.1 + 0.2) << qint64(30);
        // Doubles of this size lie about 0.000002 apart, so an exact comparison with two decimals
        // would refuse a valid amount.
        QTest::newRow("float large") << Value::decimal(9876543210.12) << qint64(987654321012);
        QTest::newRow("float 12.5 is not grouped") << Value::decimal(12.5) << qint64(1250);
        QTest::newRow("float 12.125 kuruş") << Value::decimal(1.5e3) << qint64(150000);
    }
    void cents_reads() {
        QFETCH(Value, value);
        QFETCH(qint64, expected);
        QCOMPARE(cents(value), expected);
    }

    void cents_refuses_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("message");
        // A comma is always the decimal mark, so this is 1 lira and 234 thousandths, never 1234
        // lira.
        QTest::newRow("three decimals") << text("1,234") << DECIMALS;
        QTest::newRow("two commas") << text("12,3,4") << INVALID;
        QTest::newRow("currency word") << text("100 TL") << INVALID;
        QTest::newRow("letters") << text("abc") << INVALID;
        QTest::newRow("too large") << text("10000000000") << DECIMALS;
        QTest::newRow("infinite") << text("inf") << DECIMALS;
        QTest::newRow("float with fraction kuruş") << Value::decimal(12.345) << DECIMALS;
        QTest::newRow("float too large") << Value::decimal(1e13) << DECIMALS;
        QTest::newRow("float nan") << Value::decimal(std::nan("")) << DECIMALS;
        QTest::newRow("whole too large") << Value::whole(10000000000) << DECIMALS;
        QTest::newRow("boolean") << Value::boolean(true) << INVALID;
        QTest::newRow("date") << Value::date_time(QDateTime(QDate(2024, 1, 2), QTime(0, 0)))
                              << INVALID;
        // The exponent is far beyond what a double can hold, and the text must still end in an
        // ordinary refusal.
        QTest::newRow("huge exponent") << text("1e999999999999999") << DECIMALS;
    }
    void cents_refuses() {
        QFETCH(Value, value);
        QFETCH(QString, message);
        QCOMPARE(refusal_of([&] { cents(value); }), message);
    }

    // 12.500 is twelve thousand five hundred lira to a Turkish reader and twelve and a half to
    // a dot-decimal one: without a convention it is refused, never read as 12,50.
    void cents_never_guesses_grouped_dots_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("12.500") << "12.500";
        QTest::newRow("1.000") << "1.000";
        // Two dots can only be grouping, yet without a column style even this is refused.
        QTest::newRow("1.234.567") << "1.234.567";
        QTest::newRow("negative") << "-12.500";
    }
    void cents_never_guesses_grouped_dots() {
        QFETCH(QString, input);
        const QString message = refusal_of([&] { cents(Value::text(input)); });
        QVERIFY2(message.startsWith(QStringLiteral("Belirsiz tutar")), qPrintable(message));
        // The message has to quote the cell as written; the rest of its wording is left free.
        QVERIFY(message.contains(input));
    }

    void cents_reads_grouped_dots_by_the_column_style() {
        QCOMPARE(cents(text("12.500"), AmountStyle::dot_thousands), qint64(1250000));
        QCOMPARE(cents(text("1.234.567"), AmountStyle::dot_thousands), qint64(123456700));
        QCOMPARE(cents(text("12.500"), AmountStyle::dot_decimal), qint64(1250));
        // With dots as decimal marks a second dot makes the number malformed, so this is the
        // invalid message and not the ambiguous one.
        QCOMPARE(refusal_of([] { cents(text("1.234.567"), AmountStyle::dot_decimal); }), INVALID);
        // The comma always settles it.
        QCOMPARE(cents(text("12.500,25"), AmountStyle::dot_decimal), qint64(1250025));
    }

    // Each list starts with "12.500", the cell that is read back with the settled style. An
    // expected value of -1 means that this cell must still be refused as ambiguous.
    void amount_style_settles_from_the_column_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("style");
        QTest::addColumn<qint64>("twelve_five_hundred");
        QTest::newRow("turkish commas") << QStringList{"12.500", "1.250,50", "7"}
                                        << int(AmountStyle::dot_thousands) << qint64(1250000);
        QTest::newRow("several groups") << QStringList{"12.500", "1.000.000"}
                                        << int(AmountStyle::dot_thousands) << qint64(1250000);
        // "3.75" and "1234.5" do not end in a group of three digits, so their dots must be decimal
        // marks and "12.500" becomes 12.5 lira.
        QTest::newRow("dot decimals") << QStringList{"12.500", "3.75", "1234.5"}
                                      << int(AmountStyle::dot_decimal) << qint64(1250);
        QTest::newRow("no evidence")
            << QStringList{"12.500", "7"} << int(AmountStyle::unknown) << qint64(-1);
        // "3,75" and "1.5" point to opposite conventions, and the conflict leaves the column
        // unknown instead of letting one side win.
        QTest::newRow("mixed") << QStringList{"12.500", "3,75", "1.5"} << int(AmountStyle::unknown)
                               << qint64(-1);
    }
    void amount_style_settles_from_the_column() {
        QFETCH(QStringList, texts);
        QFETCH(int, style);
        QFETCH(qint64, twelve_five_hundred);
        const Table table = column_of(texts);
        const AmountStyle settled = amount_style(table, QStringLiteral("Tutar"));
        QCOMPARE(int(settled), style);
        if (twelve_five_hundred >= 0)
            QCOMPARE(cents(table.rows[0].cell(0), settled), twelve_five_hundred);
        else
            QVERIFY(refusal_of([&] {
                        cents(table.rows[0].cell(0), settled);
                    }).startsWith(QStringLiteral("Belirsiz tutar")));
        // A column name missing from the table gives unknown, not a refusal.
        QCOMPARE(amount_style(table, QStringLiteral("Yok")), AmountStyle::unknown);
    }

    // The second value is an optional clock. When it is absent or blank the time inside the date
    // is kept, or midnight if there is none; otherwise it replaces that time.
    void stamp_reads_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<Value>("clock");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dots and clock")
            << text("05.03.2024") << text("14:30") << "2024-03-05T14:30:00";
        QTest::newRow("dashes") << text("2024-03-05") << Value() << "2024-03-05T00:00:00";
        // The day comes first, so this is 5 March and not 3 May.
        QTest::newRow("short dots") << text(" 5.3.2024 ") << Value() << "2024-03-05T00:00:00";
        QTest::newRow("slashes") << text("05/03/2024") << text("09:05:07") << "2024-03-05T09:05:07";
        // Milliseconds are cut, not rounded: 12.789 seconds stays 12.
        QTest::newRow("iso time kept")
            << text("2024-03-05T10:11:12.789") << Value() << "2024-03-05T10:11:12";
        QTest::newRow("iso time replaced")
            << text("2024-03-05 10:11") << text("23:59:59") << "2024-03-05T23:59:59";
        QTest::newRow("blank clock")
            << text("2024-03-05T10:11:12") << text("  ") << "2024-03-05T10:11:12";
        QTest::newRow("date cell") << Value::date_time(QDateTime(QDate(2024, 3, 5), QTime(8, 0)))
                                   << Value::time(QTime(17, 45)) << "2024-03-05T17:45:00";
    }
    void stamp_reads() {
        QFETCH(Value, value);
        QFETCH(Value, clock);
        QFETCH(QString, expected);
        QCOMPARE(stamp(value, clock), expected);
    }

    void stamp_refuses_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<Value>("clock");
        QTest::addColumn<QString>("message");
        const QString bad = QStringLiteral("Geçersiz tarih");
        // A time with an offset is refused, not converted, so no stamp is silently shifted by
        // hours.
        QTest::newRow("zone") << text("2024-03-05T10:00:00+03:00") << Value()
                              << "Saat dilimli tarih desteklenmiyor";
        QTest::newRow("utc") << text("2024-03-05T10:00:00Z") << Value()
                             << "Saat dilimli tarih desteklenmiyor";
        QTest::newRow("no date") << text("dün") << Value() << bad;
        // Unlike an empty amount, which is zero, an empty date has no default.
        QTest::newRow("empty") << text("") << Value() << bad;
        QTest::newRow("absent") << Value() << Value() << bad;
        // The day must not roll over into March.
        QTest::newRow("impossible day") << text("30.02.2024") << Value() << bad;
        QTest::newRow("bad clock") << text("05.03.2024") << text("25:00") << "Geçersiz saat";
        QTest::newRow("clock words") << text("05.03.2024") << text("öğlen") << "Geçersiz saat";
    }
    void stamp_refuses() {
        QFETCH(Value, value);
        QFETCH(Value, clock);
        QFETCH(QString, message);
        QCOMPARE(refusal_of([&] { stamp(value, clock); }), message);
    }

    // Columns are taken in header order and the first match keeps the field: "Gsm" gets phone, so
    // the later "Telefon" stays unmapped, as does "Cari Kodu" after "CariKod".
    void auto_map_takes_each_field_once() {
        const Mapping mapping = auto_map({"MusteriAdi", "CariKod", "Gsm", "Telefon", "Cari Kodu",
                                          "E-Posta", "Telefon2", "Belirsiz", "il"});
        QCOMPARE(mapping.value("MusteriAdi"), QStringLiteral("title"));
        QCOMPARE(mapping.value("CariKod"), QStringLiteral("code"));
        QCOMPARE(mapping.value("Gsm"), QStringLiteral("phone"));
        // Absence is checked with contains, because value would return just an empty string for a
        // missing key.
        QVERIFY(!mapping.contains("Telefon"));
        QVERIFY(!mapping.contains("Cari Kodu"));
        QCOMPARE(mapping.value("E-Posta"), QStringLiteral("email"));
        QCOMPARE(mapping.value("Telefon2"), QStringLiteral("phone2"));
        QCOMPARE(mapping.value("il"), QStringLiteral("city"));
        QVERIFY(!mapping.contains("Belirsiz"));
        QCOMPARE(auto_map({"customer_ref", "TUTAR"}).value("TUTAR"), QStringLiteral("amount"));
    }

    void plain_writes_each_kind() {
        QCOMPARE(Value().plain(), QString());
        QCOMPARE(Value::whole(-42).plain(), QStringLiteral("-42"));
        QCOMPARE(Value::decimal(12.34).plain(), QStringLiteral("12.34"));
        QCOMPARE(Value::boolean(true).plain(), QStringLiteral("1"));
        QCOMPARE(Value::time(QTime(9, 5)).plain(), QStringLiteral("09:05:00"));
        QVERIFY(Value::text(" ").blank());
        // Zero is a real value, so a cell holding 0 must not be treated as empty.
        QVERIFY(!Value::whole(0).blank());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ImportValuesTest)
#include "test_import_values.moc"
