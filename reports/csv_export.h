#pragma once

#include "reports/export.h"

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
    // `shown_path` names the file in refusals: the user's name, not the temporary one.
    CsvWriter(const QString& path, const QString& shown_path);
    void row(const ExportRow& cells);
    // Writes what is left and checks that everything reached the file.
    void finish();

private:
    void flush();

    QFile file_;
    QString shown_path_;
    QByteArray buffer_;
    QStringEncoder encoder_{QStringEncoder::Utf8};
};

}  // namespace zembra::reports
