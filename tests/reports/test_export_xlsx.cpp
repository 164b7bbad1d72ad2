// Exported workbooks as openpyxl reads them, and as LibreOffice converts them.

#include "backup/xlsx_writer.h"
#include "export_fixture.h"
#include "reports/export.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xlsxwriter.h>

using namespace zembra;
using namespace zembra::reports;
using namespace zembra::testing;

namespace {

// The part after the semicolon is for negative amounts, which are shown in red; both parts group
// thousands and show two decimals.
const QString MONEY = QStringLiteral("#,##0.00;[Red]-#,##0.00");

// A workbook without sheets gives an empty object here, so the checks that follow fail on its
// missing values.
QJsonObject first_sheet(const QString& path) {
    return run_reader(READ_WORKBOOK, path)["sheets"].toArray().first().toObject();
}

QJsonArray rows(const QJsonObject& sheet) {
    return sheet["rows"].toArray();
}

// Row and column count from 0, so row 4 is the fifth row of the sheet. Both must exist, because
// indexing these arrays out of range is not allowed; that is why tests compare the number of rows
// first.
QJsonObject cell(const QJsonObject& sheet, int row, int column) {
    return rows(sheet)[row].toArray()[column].toObject();
}

// Text comes as a plain JSON string, while numbers and dates are wrapped in an object under
// `number` or `datetime`. The wrapping keeps the text `-5` apart from the number -5.
QJsonValue value(const QJsonObject& sheet, int row, int column) {
    return cell(sheet, row, column)["value"];
}

double number(const QJsonObject& sheet, int row, int column) {
    const QJsonValue v = value(sheet, row, column);
    if (!v.isObject() || !v.toObject().contains("number")) {
        qWarning() << "not a number:" << row << column << v;
        // No expected amount equals this value, so the caller's comparison fails, and the warning
        // above names the cell.
        return -1e300;
    }
    return v.toObject()["number"].toDouble();
}

// A cell that is not a date gives an empty string, which matches no expected date.
QString datetime(const QJsonObject& sheet, int row, int column) {
    return value(sheet, row, column).toObject()["datetime"].toString();
}

// Column widths in characters as a spreadsheet shows them; the file holds each with the
// padding of the cell added (23 is stored as 23.71).
QList<int> widths(const QJsonObject& sheet) {
    QList<int> result;
    for (const QJsonValue& width : sheet["widths"].toArray())
        result << static_cast<int>(width.toDouble());
    // The cast has dropped the fraction of each width, so the stored 23.71 compares as 23.
    return result;
}

// The print set-up both sheets share: rows 1 to 5 on every page, A4 portrait, one page wide.
void check_print_setup(const QJsonObject& sheet) {
    // The reader may give the range with or without dollar signs, so they are removed before
    // comparing.
    QCOMPARE(sheet["print_titles"].toString().remove('$'), QStringLiteral("1:5"));
    QCOMPARE(sheet["paper"].toInt(), 9);
    QCOMPARE(sheet["orientation"].toString(), QStringLiteral("portrait"));
    QVERIFY(sheet["fit_to_page"].toBool());
    QCOMPARE(sheet["fit_width"].toInt(1), 1);  // absent means 1
    // A height of 0 leaves the number of pages downwards open; a 1 here would squeeze a long
    // statement onto a single page.
    QCOMPARE(sheet["fit_height"].toInt(), 0);
}

// Takes the fifth row, index 4, as the heading of the table. A failed check returns from this
// helper alone: the test is marked as failed, but its caller runs on.
void check_heading_row(const QJsonObject& sheet, int columns) {
    QCOMPARE(rows(sheet)[4].toArray().size(), columns);
    for (int column = 0; column < columns; ++column) {
        const QJsonObject heading = cell(sheet, 4, column);
        QVERIFY(heading["bold"].toBool());
        // Colours are written as alpha, red, green and blue, so this is opaque white.
        QCOMPARE(heading["font"].toString(), QStringLiteral("FFFFFFFF"));
        QCOMPARE(heading["fill"].toString(), QStringLiteral("solid"));
        QCOMPARE(heading["fill_colour"].toString(), QStringLiteral("FF245FA8"));
    }
}

// The format is compared as well as the alignment because `number` sees the bare value and would
// not notice an amount shown without its two decimals.
void check_money(const QJsonObject& sheet, int row, int column) {
    QCOMPARE(cell(sheet, row, column)["format"].toString(), MONEY);
    QCOMPARE(cell(sheet, row, column)["align"].toString(), QStringLiteral("right"));
}

}  // namespace

// Writes workbooks from the fixture's data and reads them back through openpyxl, so values, cell
// types, formats and the sheet's settings are checked as another program finds them. Each test and
// data row works on a fixture of its own.
class TestExportXlsx : public QObject {
    Q_OBJECT

    std::unique_ptr<ExportFixture> f;

    // Writes the March report into the fixture's folder and returns the path. The same report
    // object goes to the row source and to the export, so the filter named in the heading is the
    // one the rows were chosen by.
    QString report_workbook(const QString& name, const QString& kind = QStringLiteral("Tümü")) {
        const QString path = f->path(name);
        const CompanyReport report = f->march_report(kind);
        export_excel(report, f->service->report_rows(report), f->settings, path);
        return path;
    }

  private slots:
    void init() { f = std::make_unique<ExportFixture>(); }
    void cleanup() { f.reset(); }

    void a_statement_workbook() {
        // 10000 characters, well under the limit of a cell, so this text must come back uncut.
        const QString long_text = QStringLiteral("=") + QString(9999, QChar(u'Ş'));
        f->movement(f->sahin, DEBIT, 100, "2024-03-05T10:00:00", long_text);
        f->movement(f->sahin, COLLECTED, 100, "2024-03-06T10:00:00", "ödendi");
        const QString path = f->path("Ekstre.xlsx");
        export_excel(f->march(), f->settings, path);
        const QJsonObject sheet = first_sheet(path);
        QCOMPARE(sheet["name"].toString(), QStringLiteral("Cari Ekstre"));
        // Five rows of heading, the four movements of the fixture, the two added above and the
        // totals.
        QCOMPARE(rows(sheet).size(), 12);
        QCOMPARE(value(sheet, 0, 0).toString(), QStringLiteral("=1+1 Ticaret"));
        QCOMPARE(value(sheet, 0, 2).toString(), QStringLiteral("-5"));
        QCOMPARE(value(sheet, 1, 1).toString(), QStringLiteral("ŞAHİN =Gıda"));
        QCOMPARE(value(sheet, 1, 2).toString(), QStringLiteral("@M/001"));
        // A day without a time is stored as midnight; its cell format keeps the time from being
        // shown.
        QCOMPARE(datetime(sheet, 2, 1), QStringLiteral("2024-03-01T00:00:00"));
        QCOMPARE(cell(sheet, 2, 1)["format"].toString(), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(value(sheet, 2, 3).toString(), QStringLiteral("@TL"));
        // Amounts are kept in hundredths and written in whole units: the opening 30000 is 300.0 in
        // the sheet.
        QCOMPARE(number(sheet, 3, 5), 300.0);
        QVERIFY(cell(sheet, 3, 5)["format"].toString() != MONEY);  // the opening stays plain
        check_heading_row(sheet, 6);

        QCOMPARE(datetime(sheet, 5, 0), QStringLiteral("2024-03-01T09:30:00"));
        QCOMPARE(cell(sheet, 5, 0)["format"].toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        QCOMPARE(value(sheet, 5, 1).toString(), DEBIT);
        QCOMPARE(value(sheet, 5, 2).toString(), QStringLiteral("=1+1"));
        // 1000025 hundredths become 10000.25, a real number that a spreadsheet can add up.
        QCOMPARE(number(sheet, 5, 3), 10000.25);
        QCOMPARE(number(sheet, 5, 4), 0.0);
        QCOMPARE(value(sheet, 6, 2).toString(), QStringLiteral(" -5"));
        QCOMPARE(value(sheet, 7, 2).toString(), QStringLiteral("a=b"));
        QCOMPARE(value(sheet, 8, 2).toString(), TWO_LINES);
        QCOMPARE(value(sheet, 9, 2).toString(), long_text);
        // Covers the six movements and the totals, in the debit, credit and balance columns.
        for (int row = 5; row < 12; ++row)
            for (int column = 3; column < 6; ++column) check_money(sheet, row, column);
        QCOMPARE(value(sheet, 11, 0).toString(), QStringLiteral("Toplam"));
        // The two added movements, 100 on each side, cancel out, so the closing balance is the
        // 10000.25 of the fixture alone.
        QCOMPARE(number(sheet, 11, 5), 10000.25);

        // The panes are frozen above and to the left of D6: the five heading rows and columns A to
        // C stay in view.
        QCOMPARE(sheet["freeze"].toString(), QStringLiteral("D6"));
        // The filter runs from the heading in row 5 to the last movement in row 11. The totals in
        // row 12 stay outside, so sorting or filtering cannot move or hide them.
        QCOMPARE(sheet["filter"].toString(), QStringLiteral("A5:F11"));
        QCOMPARE(widths(sheet), QList<int>({23, 24, 48, 21, 21, 23}));
        check_print_setup(sheet);
    }

    // A workbook's text cell is never a formula: text that users typed comes back exactly as
    // typed, as a text cell, while the CSV file, which a spreadsheet would evaluate, guards it.
    void typed_text_stays_as_typed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("csv");
        QTest::newRow("phone") << "+90 232 555 01 02"
                               << "'+90 232 555 01 02";
        QTest::newRow("minus five") << "-5"
                                    << "'-5";
        QTest::newRow("formula") << "=1+1"
                                 << "'=1+1";
        QTest::newRow("space first") << " -5"
                                     << "' -5";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("plain") << "Fatura 12"
                               << "Fatura 12";
    }
    void typed_text_stays_as_typed() {
        QFETCH(QString, typed);
        QFETCH(QString, csv);
        // The text goes in by two ways, as a company setting and as a description, and so comes
        // out in the heading and in a movement.
        f->settings[QStringLiteral("phone")] = typed;
        f->movement(f->sahin, DEBIT, 100, "2024-03-05T10:00:00", typed);
        const QString path = f->path("Yazildigi_gibi.xlsx");
        export_excel(f->march(), f->settings, path);
        const QJsonObject sheet = first_sheet(path);
        // The phone is the third cell of the first row. The added movement is the fifth, at index
        // 9 after five heading rows and four earlier movements.
        for (const auto& [row, column] : {std::pair{0, 2}, std::pair{9, 2}}) {
            QCOMPARE(value(sheet, row, column).toString(), typed);
            // openpyxl marks a string cell with `s` and a formula with `f`; the value alone would
            // not tell the two apart, as both read `=1+1`.
            QCOMPARE(cell(sheet, row, column)["type"].toString(), QStringLiteral("s"));
        }

        const CompanyReport report = f->march_report();
        // The same path is used again: the statement has been read into `sheet` by now, and the
        // general report replaces its file.
        export_excel(report, f->service->report_rows(report), f->settings, path);
        const QJsonObject general = first_sheet(path);
        // The fixture's five movements fill rows 5 to 9 of the general report, so the added one,
        // the latest, is at index 10; its description is in the fourth column.
        QCOMPARE(value(general, 10, 3).toString(), typed);
        QCOMPARE(cell(general, 10, 3)["type"].toString(), QStringLiteral("s"));

        const QString csv_path = f->path("Yazildigi_gibi.csv");
        export_csv(f->march(), f->settings, csv_path);
        QFile file(csv_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The phone ends the first line. Cutting at the LF leaves the CR in place, so the match
        // covers the whole end of the row, with the semicolon before the field.
        QVERIFY(bytes.left(bytes.indexOf('\n')).endsWith(";" + csv.toUtf8() + "\r"));
        // The surrounding separators pin the field down, so an apostrophe too many or too few in
        // front of the description fails.
        QVERIFY(
            bytes.contains("\n2024-03-05 10:00:00;" + DEBIT.toUtf8() + ";" + csv.toUtf8() + ";"));
    }

    // Spreadsheet programs take 1900 for a leap year, so every day before 1 March 1900 would
    // be shown a day early: such days are text in the form the cell would show, later days
    // real dates.
    void days_before_march_1900_data() {
        // Each stored moment goes through two writers of sheets with different cell formats, so an
        // early day has two expected texts. The rows for 28 February and 1 March 1900 stand on
        // either side of the limit.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");   // the export's text; empty for a real date
        QTest::addColumn<QString>("backup");  // the backup sheet's text; empty for a date
        QTest::newRow("1899-12-31") << "1899-12-31T10:15:00"
                                    << "1899-12-31 10:15:00"
                                    << "31.12.1899 10:15";
        QTest::newRow("1900-01-01") << "1900-01-01T00:00:00"
                                    << "1900-01-01 00:00:00"
                                    << "01.01.1900 00:00";
        QTest::newRow("1900-02-28") << "1900-02-28T23:59:59"
                                    << "1900-02-28 23:59:59"
                                    << "28.02.1900 23:59";
        QTest::newRow("1900-03-01") << "1900-03-01T08:00:00" << QString() << QString();
        QTest::newRow("ordinary") << "2024-03-05T14:30:00" << QString() << QString();
    }
    void days_before_march_1900() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, backup);
        CompanyReport report = f->march_report();
        // The start of the period takes the same day, so one export tests a date with a time in
        // the table and a date alone in the heading.
        report.start = stored.left(10);
        // The count is set by hand to match the single row that the source below delivers.
        report.row_count = 1;
        ReportRow line;
        line.occurred_at = stored;
        line.customer_title = QStringLiteral("Eski Cari");
        line.kind = DEBIT;
        line.amount = 100;
        // The visitor's answer can be ignored, as there is no second row to stop before.
        const RowSource one = [&](const RowVisitor& visit) { visit(line); };
        const QString path = f->path("Eski.xlsx");
        export_excel(report, one, f->settings, path);
        const QJsonObject sheet = first_sheet(path);
        if (shown.isEmpty()) {
            QCOMPARE(datetime(sheet, 5, 0), stored);
            QCOMPARE(datetime(sheet, 1, 1), stored.left(10) + QStringLiteral("T00:00:00"));
        } else {
            QCOMPARE(value(sheet, 5, 0).toString(), shown);
            // The cell has to be a string; a date shown with the same characters would not do.
            QCOMPARE(cell(sheet, 5, 0)["type"].toString(), QStringLiteral("s"));
            // The heading's cell shows the day alone, so its text is the first ten characters:
            // `1899-12-31`.
            QCOMPARE(value(sheet, 1, 1).toString(), shown.left(10));
        }

        // The Excel backup's sheets write their days through the same writer.
        const QString copy = f->path("Yedek.xlsx");
        {
            // The block ends the life of the sheet and the workbook before the file is read.
            xlsx::Workbook book(copy);
            lxw_format* day_format = book.add_format();
            format_set_num_format(day_format, "dd.mm.yyyy hh:mm");
            xlsx::Sheet backup_sheet(book, QStringLiteral("Tarih"), {{QStringLiteral("A"), 18}},
                                     nullptr);
            // The first ten characters are the day; the time starts at index 11, after the `T`.
            const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
            const QTime time = QTime::fromString(stored.mid(11), Qt::ISODate);
            // The column heading takes the first row, so `next_row` comes before each cell and the
            // two values land at indexes 1 and 2.
            backup_sheet.next_row();
            backup_sheet.datetime(0, day, time, day_format);
            backup_sheet.next_row();
            backup_sheet.date(0, day, day_format);
            // The sheet is finished before its workbook is closed; the file is read only after
            // both.
            backup_sheet.finish();
            book.close();
        }
        const QJsonObject copied = first_sheet(copy);
        if (backup.isEmpty()) {
            QCOMPARE(datetime(copied, 1, 0), stored);
            // `date` stores midnight even though the format it is given has hours and minutes.
            QCOMPARE(datetime(copied, 2, 0), stored.left(10) + QStringLiteral("T00:00:00"));
        } else {
            QCOMPARE(value(copied, 1, 0).toString(), backup);
            // For an early day `date` writes no time: the text is `31.12.1899`, although the same
            // format gave `31.12.1899 10:15` above.
            QCOMPARE(value(copied, 2, 0).toString(), backup.left(10));
        }
    }

    // A cell holds at most 32767 characters: a longer description is cut with a mark that
    // says so, and the rest of the workbook is written.
    void a_description_longer_than_a_cell() {
        // 40000 characters are 7233 more than a cell can hold.
        f->movement(f->sahin, DEBIT, 100, "2024-03-05T10:00:00", QString(40000, QChar(u'ğ')));
        const QString path = f->path("Uzun.xlsx");
        export_excel(f->march(), f->settings, path);
        const QJsonObject sheet = first_sheet(path);
        const QString kept = value(sheet, 9, 2).toString();
        // The mark counts towards the limit: its 14 characters leave room for 32753 of the
        // description.
        QCOMPARE(kept.size(), 32767);
        QVERIFY(kept.endsWith(QStringLiteral(" […kısaltıldı]")));
        QVERIFY(kept.startsWith(QString(100, QChar(u'ğ'))));
        // The totals still follow at index 10, so the cut text did not end the sheet early.
        QCOMPARE(value(sheet, 10, 0).toString(), QStringLiteral("Toplam"));
    }

    void an_empty_statement_workbook() {
        const QString path = f->path("Bos.xlsx");
        export_excel(f->service->statement(f->other, "2024-01-01", "2024-01-31"), f->settings,
                     path);
        const QJsonObject sheet = first_sheet(path);
        // The five heading rows and the totals; there is no placeholder row for the missing
        // movements.
        QCOMPARE(rows(sheet).size(), 6);
        QCOMPARE(value(sheet, 5, 0).toString(), QStringLiteral("Toplam"));
        QCOMPARE(number(sheet, 5, 5), 0.0);
        // With no movements the filter shrinks to the heading row itself and still leaves the
        // totals in row 6 out.
        QCOMPARE(sheet["filter"].toString(), QStringLiteral("A5:F5"));
    }

    void a_report_workbook() {
        const QJsonObject sheet = first_sheet(report_workbook("Genel_Rapor.xlsx"));
        QCOMPARE(sheet["name"].toString(), QStringLiteral("Genel Rapor"));
        // Five rows of heading, five movements and five summary lines.
        QCOMPARE(rows(sheet).size(), 15);
        QCOMPARE(value(sheet, 0, 0).toString(), QStringLiteral("=1+1 Ticaret"));
        QCOMPARE(value(sheet, 0, 1).toString(), QStringLiteral("ZEMBRA"));
        QCOMPARE(datetime(sheet, 1, 2), QStringLiteral("2024-03-31T00:00:00"));
        QCOMPARE(value(sheet, 2, 1).toString(), QStringLiteral("Tümü"));
        check_heading_row(sheet, 5);
        QCOMPARE(datetime(sheet, 5, 0), QStringLiteral("2024-03-01T09:30:00"));
        QCOMPARE(value(sheet, 5, 1).toString(), QStringLiteral("ŞAHİN =Gıda"));
        QCOMPARE(value(sheet, 5, 3).toString(), QStringLiteral("=1+1"));
        QCOMPARE(number(sheet, 5, 4), 10000.25);
        QCOMPARE(value(sheet, 10, 0).toString(), QStringLiteral("Toplam borçlandırılan"));
        QCOMPARE(value(sheet, 14, 0).toString(), QStringLiteral("Net dönem farkı"));
        // The summary's net of -1029975 hundredths, written as a negative number that the money
        // format shows in red.
        QCOMPARE(number(sheet, 14, 4), -10299.75);
        // The summary lines share the amount column and its format with the movements, so the loop
        // runs on through them.
        for (int row = 5; row < 15; ++row) check_money(sheet, row, 4);
        // Columns A to D stay in view beside the five heading rows, and the amounts scroll.
        QCOMPARE(sheet["freeze"].toString(), QStringLiteral("E6"));
        // Rows 6 to 10 are the movements. The summary starts in row 11, outside the filter, as its
        // totals describe the whole period and not the rows chosen.
        QCOMPARE(sheet["filter"].toString(), QStringLiteral("A5:E10"));
        QCOMPARE(widths(sheet), QList<int>({23, 32, 23, 48, 22, 23}));
        check_print_setup(sheet);
    }

    // The general report's workbook with the aging sheet after its own: one row per customer
    // with open amounts, by code, and a totals row outside the filter.
    void a_report_workbook_with_its_aging_sheet() {
        const qint64 third = f->customer("Üçüncü Ltd");
        // The last argument is the due date. On the aging day, 15 March, this debt is five days
        // late and belongs under `0–30 gün`; the one below, due on 1 April, is not yet due.
        f->service->save_movement(f->sahin, DEBIT, 12000, "2024-03-05T10:00:00", QString(),
                                  QStringLiteral("2024-03-10"));
        f->service->save_movement(third, DEBIT, 4550, "2024-03-05T10:00:00", QString(),
                                  QStringLiteral("2024-04-01"));
        const QString path = f->path("Genel_Rapor_Yas.xlsx");
        const CompanyReport report = f->march_report();
        // The aging sheet brings its own day, which differs from the end of the report's period,
        // 31 March.
        const AgingSheet aging{QStringLiteral("2024-03-15"), f->service->aging_lines()};
        export_excel(report, f->service->report_rows(report), f->settings, path, &aging);
        const QJsonArray sheets = run_reader(READ_WORKBOOK, path)["sheets"].toArray();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].toObject()["name"].toString(), QStringLiteral("Genel Rapor"));
        // The report's 15 rows and the two debts added above.
        QCOMPARE(rows(sheets[0].toObject()).size(), 17);
        const QJsonObject sheet = sheets[1].toObject();
        QCOMPARE(sheet["name"].toString(), QStringLiteral("Yaşlandırma"));
        // Five rows of heading, two customers and the totals. `Öz Kardeşler` has paid without
        // owing anything in these movements and gets no row.
        QCOMPARE(rows(sheet).size(), 5 + 2 + 1);
        QCOMPARE(value(sheet, 0, 0).toString(), QStringLiteral("=1+1 Ticaret"));
        QCOMPARE(datetime(sheet, 1, 1), QStringLiteral("2024-03-15T00:00:00"));
        check_heading_row(sheet, 9);
        QStringList headings;
        for (int column = 0; column < 9; ++column) headings << value(sheet, 4, column).toString();
        QCOMPARE(headings, (QStringList{"Cari kodu", "Cari", "Vadesi gelmemiş", "0–30 gün",
                                        "31–60 gün", "61–90 gün", "90+ gün", "Vadesiz", "Toplam"}));
        // ŞAHİN: the payments cover the oldest debts, so the newest, dated one is open in full
        // and five days late; what is left of the older ones has no due date.
        QCOMPARE(value(sheet, 5, 0).toString(), QStringLiteral("@M/001"));
        QCOMPARE(value(sheet, 5, 1).toString(), QStringLiteral("ŞAHİN =Gıda"));
        // The seven values belong to columns 2 to 8, from `Vadesi gelmemiş` to `Toplam`. The open
        // 120 and 10000.25 add up to 10120.25, which is the customer's balance: 1000025 + 12000
        // hundredths.
        const QList<double> sahin = {0, 120, 0, 0, 0, 10000.25, 10120.25};
        for (int i = 0; i < sahin.size(); ++i) QCOMPARE(number(sheet, 5, 2 + i), sahin[i]);
        QCOMPARE(value(sheet, 6, 1).toString(), QStringLiteral("Üçüncü Ltd"));
        QCOMPARE(number(sheet, 6, 2), 45.5);
        QCOMPARE(number(sheet, 6, 8), 45.5);
        QCOMPARE(value(sheet, 7, 1).toString(), QStringLiteral("Toplam"));
        // Each column is added up over the two customers, and the last is both the sum of the row
        // and of the customers' totals: 45.50 + 10120.25 = 10165.75.
        const QList<double> total = {45.5, 120, 0, 0, 0, 10000.25, 10165.75};
        for (int i = 0; i < total.size(); ++i) QCOMPARE(number(sheet, 7, 2 + i), total[i]);
        for (int row = 5; row < 8; ++row)
            for (int column = 2; column < 9; ++column) check_money(sheet, row, column);
        // The customer's code and title stay in view while the seven amount columns scroll.
        QCOMPARE(sheet["freeze"].toString(), QStringLiteral("C6"));
        // Rows 6 and 7 are the customers; the totals in row 8 stay outside.
        QCOMPARE(sheet["filter"].toString(), QStringLiteral("A5:I7"));
        check_print_setup(sheet);
    }

    void an_aging_sheet_without_open_amounts() {
        const QString path = f->path("Bos_Yas.xlsx");
        const CompanyReport report = f->march_report();
        // An empty list of lines still asks for the sheet; it is the pointer passed below that
        // decides whether one is passed at all.
        const AgingSheet aging{QStringLiteral("2024-03-15"), {}};
        export_excel(report, f->service->report_rows(report), f->settings, path, &aging);
        const QJsonObject sheet = run_reader(READ_WORKBOOK, path)["sheets"].toArray()[1].toObject();
        // The heading and a totals row of zeros, not an empty sheet.
        QCOMPARE(rows(sheet).size(), 6);
        QCOMPARE(value(sheet, 5, 1).toString(), QStringLiteral("Toplam"));
        QCOMPARE(number(sheet, 5, 8), 0.0);
    }

    void a_filtered_report() {
        const QJsonObject sheet = first_sheet(report_workbook("Odeme.xlsx", PAID_OUT));
        // One payment passes the filter between the five heading rows and the five summary lines.
        QCOMPARE(rows(sheet).size(), 5 + 1 + 5);
        QCOMPARE(value(sheet, 2, 1).toString(), PAID_OUT);
        QCOMPARE(value(sheet, 5, 2).toString(), PAID_OUT);
        // The net is that of the unfiltered report, since the filter narrows the movements and not
        // the summary.
        QCOMPARE(number(sheet, 10, 4), -10299.75);
        // The filter's range follows the rows actually written: the heading and one movement.
        QCOMPARE(sheet["filter"].toString(), QStringLiteral("A5:E6"));
    }

    // A report longer than a sheet is refused before anything is written.
    void a_report_longer_than_a_sheet() {
        CompanyReport report = f->march_report();
        // This count is the number of rows a sheet has, so the movements alone would fill it and
        // leave no place for the heading and the summary. Setting the count is enough, as no such
        // rows are built.
        report.row_count = 1048576;
        const QString path = f->path("Buyuk.xlsx");
        bool read = false;
        const QString message = refusal_of([&] {
            // The source notes that it was called and delivers nothing. The flag stays false only
            // if the export decides by `row_count` before it starts reading.
            export_excel(
                report, [&](const RowVisitor&) { read = true; }, f->settings, path);
        });
        // The refusal has to point the user to CSV as the way to save such a report.
        QVERIFY2(message.contains(QStringLiteral("CSV olarak kaydedin")), qPrintable(message));
        QVERIFY(!read);
        QVERIFY(!QFile::exists(path));
    }

    void a_failed_workbook_keeps_the_earlier_file() {
        const QString path = report_workbook("Rapor.xlsx");
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const CompanyReport report = f->march_report();
        // The rows are passed on before the error, so the export is under way when it fails.
        const RowSource failing = [&](const RowVisitor& visit) {
            f->service->each_report_row(report, visit);
            throw UserError("Okuma kesildi.");
        };
        QCOMPARE(refusal_of([&] { export_excel(report, failing, f->settings, path); }),
                 QStringLiteral("Okuma kesildi."));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Comparing the bytes shows that the earlier workbook was left alone; a workbook written
        // anew could hold the same rows and still differ.
        QCOMPARE(after.readAll(), before);
        QStringList left = QDir(f->dir.path()).entryList(QDir::Files | QDir::Hidden);
        // The fixture keeps its database in the same folder. Matching the start of the name also
        // takes out files that share it with a suffix, and a leftover temporary file would remain
        // in the list.
        left.removeIf([](const QString& name) { return name.startsWith("cari.sqlite3"); });
        QCOMPARE(left, QStringList({"Rapor.xlsx"}));
    }

    // LibreOffice, with a profile of its own, opens both workbooks and converts them.
    void libreoffice_converts_both() {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) QSKIP("soffice (LibreOffice) is not installed");
        export_excel(f->march(), f->settings, f->path("Ekstre.xlsx"));
        report_workbook("Genel_Rapor.xlsx");
        QTemporaryDir profile;
        QTemporaryDir out;
        QProcess office;
        // Both workbooks go to one run of the program, which names each CSV file after its
        // workbook and puts it into `out`, apart from the fixture's folder.
        office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                               QStringLiteral("csv"), QStringLiteral("--outdir"), out.path(),
                               f->path("Ekstre.xlsx"), f->path("Genel_Rapor.xlsx")});
        // The limit of three minutes replaces the 30 seconds that `waitForFinished` allows by
        // default, as a first start with an empty profile can be slow.
        QVERIFY(office.waitForFinished(180000));
        QCOMPARE(office.exitStatus(), QProcess::NormalExit);
        // The exit code does not show that each file was converted, so the loop below opens both
        // results.
        QCOMPARE(office.exitCode(), 0);
        for (const QString name : {"Ekstre.csv", "Genel_Rapor.csv"}) {
            QFile converted(QDir(out.path()).filePath(name));
            QVERIFY2(converted.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray text = converted.readAll();
            QVERIFY2(text.contains("10000.25"), text.constData());
            // The company name comes out as typed: had the cell been taken for a formula, its text
            // would not be in the converted file.
            QVERIFY2(text.contains("=1+1 Ticaret"), text.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestExportXlsx)
#include "test_export_xlsx.moc"
