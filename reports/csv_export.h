#pragma once

#include "reports/export.h"
#include "reports/output_file.h"

#include <QByteArray>
#include <QFile>
#include <QStringEncoder>

namespace zembra::reports {

// The CSV text of one amount: lira with exactly two decimals and a decimal comma, no grouping,
// a hyphen-minus for a negative amount (12500,50; -300,00; 0,00).
QByteArray csv_amount(qint64 cents);
void append_amount(QByteArray& out, qint64 cents);

// Writes rows as CSV to a file: UTF-8 after a byte-order mark, ";" between fields, CR LF after
// each row, a field quoted only when it holds ";", a double quote or a line break. Rows are
// gathered in a buffer and written in large pieces.
class CsvWriter {
  public:
    // Writes into the output's temporary file; refusals name the file the user chose.
    explicit CsvWriter(const OutputFile& out);
    void row(const ExportRow& cells);
    // Writes what is left and checks that everything reached the file; gives the number of
    // bytes the file must hold.
    qint64 finish();

  private:
    void flush();

    const OutputFile& out_;
    QFile file_;
    QByteArray buffer_;
    qint64 written_ = 0;
    QStringEncoder encoder_{QStringEncoder::Utf8};
};

}  // namespace zembra::reports
