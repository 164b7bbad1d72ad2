// The rows of both export files, the formula guard, and the CSV file as Python's csv module reads
// it.

#include "export_fixture.h"
#include "reports/csv_export.h"
#include "reports/export.h"

#include <QDir>
#include <QFile>

#include <limits>

using namespace zembra;
using namespace zembra::reports;
using namespace zembra::testing;

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a failed comparison tells
// a missing file from an empty one.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Takes the rows from the JSON that the Python reader prints, so the tests judge the file by an
// independent parser and not by the program's own idea of CSV. Cells are expected as strings:
// `toString()` turns a cell of another JSON type into an empty string.
QList<QStringList> csv_rows(const QString& path) {
    QList<QStringList> rows;
    for (const QJsonValue& row : run_reader(READ_CSV, path)["rows"].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Builds the expected cell for the program's own words, such as headings and kinds of movement;
// `typed` below is for text from settings, customers and descriptions. Both read the literal as
// UTF-8, which the Turkish letters need.
Cell text(const char* value) {
    return Cell::of_text(QString::fromUtf8(value));
}
Cell typed(const char* value) {
    return Cell::typed(QString::fromUtf8(value));
}
Cell blank() {
    return Cell::of_text(QString());
}

}  // namespace

// Checks the exported rows first as cells in memory and then as CSV files on the disk. Qt Test
// calls `init` and `cleanup` round each test and each data row, so movements that one test adds to
// its fixture are not there for the next.
class TestExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ExportFixture> f;

  private slots:
    void init() { f = std::make_unique<ExportFixture>(); }
    void cleanup() { f.reset(); }

    void the_formula_guard_data() {
        // The first character after leading blanks decides: `=`, `+`, `-` or `@` there puts an
        // apostrophe in front of the whole text, with the blanks kept. A sign further in, as in
        // `a=b`, changes nothing, and text that already starts with an apostrophe gets no second
        // one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("equals") << "=1+1"
                                << "'=1+1";
        QTest::newRow("space and minus") << " -5"
                                         << "' -5";
        QTest::newRow("equals inside") << "a=b"
                                       << "a=b";
        QTest::newRow("plus") << "+90 555"
                              << "'+90 555";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab and line break first") << "\t\n=HYPERLINK(\"x\")"
                                                  << "'\t\n=HYPERLINK(\"x\")";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only spaces") << "   "
                                     << "   ";
        QTest::newRow("Turkish letters") << "ŞAHİN"
                                         << "ŞAHİN";
        QTest::newRow("apostrophe already") << "'=1"
                                            << "'=1";
    }
    void the_formula_guard() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(safe_cell(text), cell);
    }

    void csv_amounts_data() {
        // Amounts are integers in hundredths, written with a decimal comma and two digits: 1250050
        // becomes `12500,50`. For -5 the whole part is 0, so the minus sign has to come from the
        // amount itself and not from the quotient.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("grouping never") << qint64(1250050) << QByteArray("12500,50");
        QTest::newRow("negative") << qint64(-30000) << QByteArray("-300,00");
        QTest::newRow("zero") << qint64(0) << QByteArray("0,00");
        QTest::newRow("kuruş only") << qint64(-5) << QByteArray("-0,05");
        QTest::newRow("largest amount") << qint64(999999999999) << QByteArray("9999999999,99");
        // The smallest qint64 has no positive counterpart, so code that negates the amount before
        // splitting it would overflow here.
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min() << QByteArray("-92233720368547758,08");
    }
    void csv_amounts() {
        QFETCH(qint64, cents);
        QFETCH(QByteArray, text);
        QCOMPARE(csv_amount(cents), text);
    }

    void statement_rows() {
        const std::vector<ExportRow> rows = export_rows(f->march(), f->settings);
        // Five rows of heading, four movements and one row of totals.
        QCOMPARE(rows.size(), size_t(5 + 4 + 1));
        QCOMPARE(rows[0], ExportRow({typed("=1+1 Ticaret"), typed("+90 Cadde"), typed("-5")}));
        QCOMPARE(rows[1], ExportRow({text("Cari"), typed("ŞAHİN =Gıda"), typed("@M/001")}));
        QCOMPARE(rows[2], ExportRow({text("Dönem"), Cell::date("2024-03-01"),
                                     Cell::date("2024-03-31"), typed("@TL")}));
        // Blank cells fill the columns between, so that the opening balance stands in the sixth
        // column, under `Bakiye` in the next row.
        QCOMPARE(rows[3], ExportRow({text("Devir"), blank(), blank(), blank(), blank(),
                                     Cell::amount(30000)}));
        QCOMPARE(rows[4], ExportRow({text("Tarih"), text("İşlem"), text("Açıklama"), text("Borç"),
                                     text("Alacak"), text("Bakiye")}));
        // The balance runs on from the opening: 30000 + 1000025 = 1030025. The side without an
        // amount holds a zero, not a blank.
        QCOMPARE(rows[5],
                 ExportRow({Cell::date("2024-03-01T09:30:00"), Cell::of_text(DEBIT), typed("=1+1"),
                            Cell::amount(1000025), Cell::amount(0), Cell::amount(1030025)}));
        QCOMPARE(rows[6][2], typed(" -5"));
        QCOMPARE(rows[6][3], Cell::amount(0));
        QCOMPARE(rows[6][4], Cell::amount(30000));
        QCOMPARE(rows[7][2], typed("a=b"));
        QCOMPARE(rows[8][2], Cell::typed(TWO_LINES));
        // Totals cover the movements and leave the opening out, while the last cell is the closing
        // balance: 30000 + 1005025 - 35000 = 1000025.
        QCOMPARE(rows[9], ExportRow({text("Toplam"), blank(), blank(), Cell::amount(1005025),
                                     Cell::amount(35000), Cell::amount(1000025)}));
    }

    void report_rows() {
        const CompanyReport report = f->march_report();
        std::vector<ExportRow> rows;
        // The general report is not returned as a list: its rows go one at a time to the callback,
        // which gathers them here for comparison.
        export_rows(report, f->service->report_rows(report), f->settings,
                    [&](const ExportRow& row) { rows.push_back(row); });
        // Five rows of heading, five movements of two customers and five summary lines.
        QCOMPARE(rows.size(), size_t(5 + 5 + 5));
        QCOMPARE(rows[0], ExportRow({typed("=1+1 Ticaret"), text("ZEMBRA")}));
        QCOMPARE(rows[1], ExportRow({text("Genel Ciro ve Tahsilat Raporu"),
                                     Cell::date("2024-03-01"), Cell::date("2024-03-31")}));
        QCOMPARE(rows[2], ExportRow({text("Detay filtresi"), text("Tümü"),
                                     text("Özet: tüm dönem işlemleri")}));
        QCOMPARE(rows[3], ExportRow({text("Para birimi"), typed("@TL")}));
        QCOMPARE(rows[4], ExportRow({text("Tarih / Saat"), text("Cari"), text("İşlem"),
                                     text("Açıklama"), text("Tutar")}));
        QCOMPARE(rows[5], ExportRow({Cell::date("2024-03-01T09:30:00"), typed("ŞAHİN =Gıda"),
                                     Cell::of_text(DEBIT), typed("=1+1"), Cell::amount(1000025)}));
        QCOMPARE(rows[6][1], typed("Öz Kardeşler"));
        // The net difference follows from the four lines above it: 1000025 - 2030000 - 5000 + 5000
        // = -1029975.
        const std::vector<ExportRow> summary = {
            {text("Toplam borçlandırılan"), blank(), blank(), blank(), Cell::amount(1000025)},
            {text("Toplam tahsilat"), blank(), blank(), blank(), Cell::amount(2030000)},
            {text("Toplam alacaklandırma"), blank(), blank(), blank(), Cell::amount(5000)},
            {text("Toplam ödeme"), blank(), blank(), blank(), Cell::amount(5000)},
            {text("Net dönem farkı"), blank(), blank(), blank(), Cell::amount(-1029975)}};
        QCOMPARE(std::vector<ExportRow>(rows.end() - 5, rows.end()), summary);
    }

    void statement_csv_read_back() {
        const QString path = f->path("Ekstre.csv");
        export_csv(f->march(), f->settings, path);
        const QByteArray bytes = read(path);
        // The file opens with the UTF-8 byte order mark, fields are parted by semicolons, and the
        // guard's apostrophe is part of the bytes. The mark must come before the first field and
        // nowhere else.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF'=1+1 Ticaret;'+90 Cadde;'-5\r\n"));
        QVERIFY(bytes.endsWith("Toplam;;;10050,25;350,00;10000,25\r\n"));
        // The line break stays inside its quoted field; every row ends with CR LF.
        QVERIFY(bytes.contains("\"Fatura; 12\nikinci satır \"\"tırnak\"\"\""));
        // Ten rows give ten CR LF pairs even though one description spans two lines, because the
        // break inside that field is a bare LF.
        QCOMPARE(bytes.count("\r\n"), 10);

        const QList<QStringList> rows = csv_rows(path);
        QCOMPARE(rows.size(), 10);
        // The title holds its `=` after other letters and so stays unguarded, while the code
        // starts with `@` and gets the apostrophe.
        QCOMPARE(rows[1], QStringList({"Cari", "ŞAHİN =Gıda", "'@M/001"}));
        QCOMPARE(rows[2], QStringList({"Dönem", "2024-03-01", "2024-03-31", "'@TL"}));
        QCOMPARE(rows[3], QStringList({"Devir", "", "", "", "", "300,00"}));
        // A date with a time is written with a space in place of the `T` it is stored with; the
        // period's dates above have no time part at all.
        QCOMPARE(rows[5], QStringList({"2024-03-01 09:30:00", DEBIT, "'=1+1", "10000,25", "0,00",
                                       "10300,25"}));
        QCOMPARE(rows[6].at(2), QStringLiteral("' -5"));
        QCOMPARE(rows[7].at(2), QStringLiteral("a=b"));
        // Python gives the quoted field back with its line break and single quotation marks. The
        // balance returns to 10000,25 over the last rows: 10300,25 - 300 + 50 - 50.
        QCOMPARE(rows[8], QStringList({"2024-03-04 12:00:00", CREDITED, TWO_LINES, "0,00", "50,00",
                                       "10000,25"}));
    }

    void report_csv_read_back() {
        const QString path = f->path("Genel_Rapor.csv");
        const CompanyReport report = f->march_report();
        export_csv(report, f->service->report_rows(report), f->settings, path);
        const QList<QStringList> rows = csv_rows(path);
        QCOMPARE(rows.size(), 15);
        QCOMPARE(rows[0], QStringList({"'=1+1 Ticaret", "ZEMBRA"}));
        QCOMPARE(rows[5],
                 QStringList({"2024-03-01 09:30:00", "ŞAHİN =Gıda", DEBIT, "'=1+1", "10000,25"}));
        QCOMPARE(rows[9].at(3), TWO_LINES);
        QCOMPARE(rows[10], QStringList({"Toplam borçlandırılan", "", "", "", "10000,25"}));
        // The guard is for text: a negative amount starts with a minus sign too, yet it is written
        // without an apostrophe so that it stays a number.
        QCOMPARE(rows[14], QStringList({"Net dönem farkı", "", "", "", "-10299,75"}));
    }

    void a_kind_filter_narrows_only_the_detail_rows() {
        const QString path = f->path("Tahsilat.csv");
        const CompanyReport report = f->march_report(COLLECTED);
        export_csv(report, f->service->report_rows(report), f->settings, path);
        const QList<QStringList> rows = csv_rows(path);
        // Two collections pass the filter; the heading and summary keep their five rows each.
        QCOMPARE(rows.size(), 5 + 2 + 5);
        QCOMPARE(rows[2].at(1), COLLECTED);
        QCOMPARE(rows[5].at(2), COLLECTED);
        QCOMPARE(rows[6].at(2), COLLECTED);
        // The net is the same as without the filter, since the summary covers the whole period.
        QCOMPARE(rows.last().at(4), QStringLiteral("-10299,75"));
    }

    void an_empty_statement() {
        const QString path = f->path("Bos.csv");
        export_csv(f->service->statement(f->other, "2024-01-01", "2024-01-31"), f->settings, path);
        const QList<QStringList> rows = csv_rows(path);
        // Without movements the five heading rows are followed directly by the totals.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[3].last(), QStringLiteral("0,00"));
        // Zero totals are written as `0,00`, while the two cells that never hold an amount stay
        // empty.
        QCOMPARE(rows[5], QStringList({"Toplam", "", "", "0,00", "0,00", "0,00"}));
    }

    void a_long_description_stays_whole() {
        // The text is 10000 characters but 19999 bytes in UTF-8, as `Ş` takes two, so a limit
        // counted in either unit would show. Its `=` brings the guard in as well.
        const QString long_text = QStringLiteral("=") + QString(9999, QChar(u'Ş'));
        f->movement(f->sahin, DEBIT, 100, "2024-03-05T10:00:00", long_text);
        const QString path = f->path("Uzun.csv");
        export_csv(f->march(), f->settings, path);
        // The added movement of 5 March is the latest, so it follows the four others at index 9
        // and pushes the totals to index 10.
        QCOMPARE(csv_rows(path).at(9).at(2), QLatin1Char('\'') + long_text);
    }

    // A stream that fails half way leaves the earlier file as it was and no temporary file.
    void a_failed_export_keeps_the_earlier_file() {
        const QString path = f->path("Rapor.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski");
        old.close();
        const CompanyReport report = f->march_report();
        // The source passes the report's rows on before it throws, so the export has already taken
        // in data when the error reaches it.
        const RowSource failing = [&](const RowVisitor& visit) {
            f->service->each_report_row(report, visit);
            throw UserError("Okuma kesildi.");
        };
        // The source's own error has to come through with its text unchanged, not wrapped in a
        // message about writing.
        QCOMPARE(refusal_of([&] { export_csv(report, failing, f->settings, path); }),
                 QStringLiteral("Okuma kesildi."));
        QCOMPARE(read(path), QByteArray("eski"));
        // The name filter leaves out the other files of the fixture's folder; hidden files are
        // listed because a temporary file may be one.
        QCOMPARE(QDir(f->dir.path()).entryList({"*.tmp*"}, QDir::Files | QDir::Hidden),
                 QStringList());

        // Replaced once a complete file is written.
        export_csv(report, f->service->report_rows(report), f->settings, path);
        QCOMPARE(csv_rows(path).size(), 15);
    }

    void a_folder_that_does_not_exist() {
        // The folder `yok` is never made, and the export must not create it either.
        const QString path = f->path("yok/Ekstre.csv");
        const QString message = refusal_of([&] { export_csv(f->march(), f->settings, path); });
        // Only the start of the message is compared, because the rest may differ with the system.
        QVERIFY2(message.startsWith(QStringLiteral("Dosya yazılamadı: ")), qPrintable(message));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
