#pragma once

// Pieces shared by the writers of the Excel backup's sheets.

#include "backup/xlsx_writer.h"
#include "core/database.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <unordered_map>

namespace zembra::excel_backup {

struct Styles {
    lxw_format* header;
    lxw_format* money;
    lxw_format* datetime;
    lxw_format* date;
};

// Company names by id as UTF-8, for the column "Firma / Defter".
using Companies = std::unordered_map<qint64, QByteArray>;

inline QString column_text(sqlite3_stmt* row, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

// The column's UTF-8 text as SQLite holds it, ending in a zero byte; null for NULL.
inline const char* column_utf8(sqlite3_stmt* row, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(row, column));
}

inline qint64 column_integer(sqlite3_stmt* row, int column) {
    return sqlite3_column_int64(row, column);
}

// The company's name, or "—" for a row without a company or with one that is not found.
const char* company_name(const Companies& companies, sqlite3_stmt* row, int column);

// Stored kuruş as lira, the number that money cells hold.
inline double lira(qint64 cents) {
    return static_cast<double>(cents) / 100.0;
}

void write_summary(xlsx::Workbook& book, Connection& c, const Styles& styles,
                   const Companies& companies);
void write_movements(xlsx::Workbook& book, Connection& c, const Styles& styles,
                     const Companies& companies);
void write_reminders(xlsx::Workbook& book, Connection& c, const Styles& styles,
                     const Companies& companies);
void write_collections(xlsx::Workbook& book, Connection& c, const Styles& styles,
                       const Companies& companies);

}  // namespace zembra::excel_backup
