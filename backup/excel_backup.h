#pragma once

#include "backup/xlsx_writer.h"

#include <QString>
#include <QStringList>

namespace zembra {
class Database;
}

// The readable safety copy: one XLSX workbook of every company's customers, movements,
// reminders and collection items, which any spreadsheet program opens without this software.
namespace zembra::excel_backup {

inline const QStringList SHEET_NAMES = {
    QStringLiteral("CARİ ÖZET"), QStringLiteral("TÜM HAREKETLER"), QStringLiteral("HATIRLATMALAR"),
    QStringLiteral("TAHSİLAT TAKİP")};

// The currency text is fixed: the copy must read the same whatever the currency setting.
inline const QString MONEY_FORMAT = QStringLiteral("#,##0.00 \"TL\";[Red]-#,##0.00 \"TL\"");
inline const QString DATETIME_FORMAT = QStringLiteral("dd.mm.yyyy hh:mm");
inline const QString DATE_FORMAT = QStringLiteral("dd.mm.yyyy");
// Title row: bold white text on a solid fill of this colour.
inline constexpr unsigned HEADER_FILL = 0x245FA8;
inline constexpr unsigned HEADER_FONT = 0xFFFFFF;

// Writes the workbook of the whole data file to `path` with reading queries only. It neither
// replaces, checks nor rotates files; `Backups::create_excel` does. A sheet with more rows than
// a worksheet holds (`rows_per_sheet`, title row included) continues on "name (2)" and
// onwards.
void build(Database& db, const QString& path, unsigned rows_per_sheet = xlsx::MAX_ROWS);

// True when the sheet names are the four of SHEET_NAMES, each once, in any order, with no
// other sheet but continuations of them: "name (2)", "name (3)" and so on without a gap.
bool has_expected_sheets(const QStringList& names);

}  // namespace zembra::excel_backup
