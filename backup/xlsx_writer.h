#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zembra::xlsx {

// Failures of the writer carry its own text.
void check(int error);

// Rows of one worksheet in Excel, the title row included.
inline constexpr unsigned MAX_ROWS = 1048576;
// Characters that one cell of Excel holds.
inline constexpr qsizetype MAX_CELL_CHARS = 32767;
// Ends a text that was cut to fit in a cell, so that nobody takes it for the whole.
inline const QString CUT_MARK = QStringLiteral(" […kısaltıldı]");

// Spreadsheet programs count 1900 as a leap year, so that every serial day before 1 March
// 1900 is shown a day early, and they show none before 1900 at all: such days are written as
// text in the form the cell's date format would show.
inline bool shown_as_date(const QDate& day) {
    return day >= QDate(1900, 3, 1);
}

// A workbook written in constant-memory mode: each row goes to a temporary file once the
// next row begins, so memory stays flat however many rows there are. Rows must therefore be
// written in order, each row's cells together.
class Workbook {
  public:
    // `rows_per_sheet` (title row included) is lowered only by tests, to see sheets continue
    // without writing a million rows.
    explicit Workbook(const QString& path, unsigned rows_per_sheet = MAX_ROWS);

    lxw_worksheet* add_sheet(const QString& name);
    lxw_format* add_format();
    unsigned rows_per_sheet() const { return rows_per_sheet_; }
    // Writes the file; throws with the writer's text when that fails.
    void close();

  private:
    struct Discard {
        void operator()(lxw_workbook* workbook) const;
    };
    QByteArray temporary_folder_;
    unsigned rows_per_sheet_;
    std::unique_ptr<lxw_workbook, Discard> workbook_;
};

struct Column {
    QString title;
    double width;
};

// Writes one sheet row by row: the title row first, then data rows from row 2. Rows beyond
// what a worksheet holds continue on further worksheets named "name (2)", "name (3)" and so
// on, right after it, each with the same title row, widths, frozen pane and filter.
class Sheet {
  public:
    Sheet(Workbook& book, const QString& name, std::vector<Column> columns, lxw_format* header);

    // Starts the next data row.
    void next_row();
    void text(int column, const QString& value, lxw_format* format = nullptr);
    // Text already in UTF-8 and ending in a zero byte, such as a database column's. A text
    // longer than a cell holds is cut with CUT_MARK at its end, and the cell is logged.
    void utf8(int column, const char* value, lxw_format* format = nullptr);
    void number(int column, double value, lxw_format* format = nullptr);
    // A day before 1 March 1900 becomes the text "dd.MM.yyyy HH:mm" (or "dd.MM.yyyy").
    void datetime(int column, const QDate& day, const QTime& time, lxw_format* format);
    void date(int column, const QDate& value, lxw_format* format);
    // Sets the filter over the title row and the data rows, when there are any.
    void finish();

  private:
    void start(const QString& name);
    void write_cut(int column, const QString& value, lxw_format* format);

    Workbook& book_;
    QString name_;
    std::vector<Column> columns_;
    lxw_format* header_;
    lxw_worksheet* sheet_ = nullptr;
    QString current_name_;
    int part_ = 1;
    unsigned row_ = 0;
};

}  // namespace zembra::xlsx
