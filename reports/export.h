#pragma once

#include "core/report_rows.h"
#include "core/service.h"

#include <QString>

#include <functional>
#include <vector>

namespace zembra::reports {

// Text that a spreadsheet would read as a formula (first character after any leading white
// space one of = + - @) gets an apostrophe in front, so that it stays text. The CSV file passes
// every typed cell through here; a workbook's text cells are never formulas, so it keeps the
// text as typed (a phone "+90 …", a description "-5").
QString safe_cell(const QString& text);

// One exported cell. Both files hold the same cells: a text as it is (typed text guarded in
// the CSV file only), an amount in kuruş as lira with two decimals (a number in the workbook),
// a date or a time of day as a real date in the workbook (as text before 1 March 1900) and as
// its text (with a space for the T) in CSV.
struct Cell {
    enum class Kind { Text, Typed, Amount, Date };
    Kind kind = Kind::Text;
    // Text: the cell; Typed: text typed by users or brought in by an import, as it is;
    // Date: the stored form, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS
    QString text;
    qint64 cents = 0;  // Amount

    static Cell of_text(const QString& text) { return {Kind::Text, text, 0}; }
    static Cell typed(const QString& text) { return {Kind::Typed, text, 0}; }
    static Cell amount(qint64 cents) { return {Kind::Amount, QString(), cents}; }
    static Cell date(const QString& iso) { return {Kind::Date, iso, 0}; }
    bool operator==(const Cell&) const = default;
};
using ExportRow = std::vector<Cell>;
using RowSink = std::function<void(const ExportRow&)>;

// The heading row is the fifth: four header rows come before it.
inline constexpr int HEADING_ROW = 4;  // 0-based

// The rows of a statement: four header rows, the column headings, one row per movement and
// the "Toplam" row.
std::vector<ExportRow> export_rows(const Statement& statement, const Settings& settings);
// The rows of a general report, given one by one as they are read from `rows`: four header
// rows, the column headings, one row per detail row and the five summary rows.
void export_rows(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                 const RowSink& sink);

// A semicolon-separated UTF-8 file with a byte-order mark, for any spreadsheet. The file at
// the path is replaced only once the new one is complete.
void export_csv(const Statement& statement, const Settings& settings, const QString& path);
void export_csv(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                const QString& path);

// The open amounts of the company's customers by lateness on one day (YYYY-MM-DD).
struct AgingSheet {
    QString date;
    std::vector<AgingLine> lines;
};
// The rows of the aging sheet: four header rows, the column headings, one row per customer and
// the "Toplam" row.
std::vector<ExportRow> aging_rows(const AgingSheet& aging, const Settings& settings);

// A formatted workbook of one sheet. The file at the path is replaced only once the new one is
// complete.
void export_excel(const Statement& statement, const Settings& settings, const QString& path);
// With `aging`, the general report's workbook has the sheet "Yaşlandırma" after its own.
void export_excel(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                  const QString& path, const AgingSheet* aging = nullptr);

}  // namespace zembra::reports
