#pragma once

#include "import/limits.h"
#include "import/source.h"

namespace zembra::importer {

// One table from the bytes of a CSV file: UTF-16 after its byte-order mark, UTF-8 (a byte-order
// mark dropped), else Windows-1254, any other NUL byte refused; semicolon, comma or tab as
// detected; the first row gives the titles.
Table csv_table(const QByteArray& bytes, const QString& name, ReadBudget& budget,
                const Progress& progress = {});

// The delimiter the first 8192 characters speak for, or a comma when they settle nothing.
QChar detect_delimiter(const QString& text);

}  // namespace zembra::importer
