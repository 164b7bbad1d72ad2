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

// A workbook written in constant-memory mode: each row goes to a temporary file once the
// next row begins, so memory stays flat however many rows there are. Rows must therefore be
// written in order, each row's cells together.
class Workbook {
  public:
    explicit Workbook(const QString& path);

    lxw_worksheet* add_sheet(const QString& name);
    lxw_format* add_format();
    // Writes the file; throws with the writer's text when that fails.
    void close();

  private:
    struct Discard {
        void operator()(lxw_workbook* workbook) const;
    };
    QByteArray temporary_folder_;
    std::unique_ptr<lxw_workbook, Discard> workbook_;
};

struct Column {
    QString title;
    double width;
};

// Writes one sheet row by row: the title row first, then data rows from row 2.
class Sheet {
  public:
    Sheet(lxw_worksheet* sheet, const std::vector<Column>& columns, lxw_format* header);

    // Starts the next data row.
    void next_row() { ++row_; }
    void text(int column, const QString& value, lxw_format* format = nullptr);
    // Text already in UTF-8 and ending in a zero byte, such as a database column's.
    void utf8(int column, const char* value, lxw_format* format = nullptr);
    void number(int column, double value, lxw_format* format = nullptr);
    void datetime(int column, const QDate& day, const QTime& time, lxw_format* format);
    void date(int column, const QDate& value, lxw_format* format);
    // Sets the filter over the title row and the data rows, when there are any.
    void finish();

  private:
    lxw_worksheet* sheet_;
    int columns_;
    unsigned row_ = 0;
};

}  // namespace zembra::xlsx
