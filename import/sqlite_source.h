#pragma once

#include "import/limits.h"
#include "import/source.h"

namespace zembra::importer {

// The tables of a database image, charging their cells to `budget`.
SqlTables sql_tables(const QByteArray& image, const QString& prefix, bool terkon,
                     ReadBudget& budget);

// Refuses a Terkon general file unless every company in its "Firma" table keeps its accounts
// in Turkish lira and there is at least one company.
void check_terkon_currency(const QByteArray& image);

// The database image of an SQLite file, read without locking or changing the file or creating
// anything beside it.
QByteArray sqlite_file_image(const QString& path);

}  // namespace zembra::importer
