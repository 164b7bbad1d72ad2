/*
 * Builds the Excel copy of the database and checks a workbook's sheet names. `build` reads the
 * company names once, creates the shared formats and passes both to the sheet writers, which fill
 * the workbook in turn before it is closed. `has_expected_sheets` works on names alone and accepts
 * the numbered continuation sheets of a long table.
 */
#include "backup/excel_backup.h"

#include "backup/excel_sheets.h"
#include "core/database.h"

#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <vector>

namespace zembra::excel_backup {
namespace {

Styles add_styles(xlsx::Workbook& book) {
    Styles styles{book.add_format(), book.add_format(), book.add_format(), book.add_format()};
    format_set_bold(styles.header);
    format_set_font_color(styles.header, HEADER_FONT);
    format_set_pattern(styles.header, LXW_PATTERN_SOLID);
    format_set_bg_color(styles.header, HEADER_FILL);
    format_set_align(styles.header, LXW_ALIGN_CENTER);
    format_set_align(styles.header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(styles.header);
    format_set_num_format(styles.money, MONEY_FORMAT.toUtf8().constData());
    format_set_align(styles.money, LXW_ALIGN_RIGHT);
    format_set_num_format(styles.datetime, DATETIME_FORMAT.toUtf8().constData());
    format_set_num_format(styles.date, DATE_FORMAT.toUtf8().constData());
    return styles;
}

Companies read_companies(Connection& c) {
    Companies companies;
    // Stored as UTF-8 because libxlsxwriter takes C strings; converting once here spares a
    // conversion per row.
    for (const Record& row : c.rows(QStringLiteral("SELECT id, name FROM companies")))
        companies.emplace(row.integer("id"), row.text("name").toUtf8());
    return companies;
}

}  // namespace

// The pointer belongs to the map or to a static string, so it must not be freed and is valid only
// while `companies` lives unchanged. NULL and an unknown id both give the dash.
const char* company_name(const Companies& companies, sqlite3_stmt* row, int column) {
    static const char* const NONE = "—";
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return NONE;
    const auto found = companies.find(column_integer(row, column));
    return found == companies.end() ? NONE : found->second.constData();
}

void build(Database& db, const QString& path, unsigned rows_per_sheet) {
    Connection& c = db.connection();
    const Companies companies = read_companies(c);
    xlsx::Workbook book(path, rows_per_sheet);
    const Styles styles = add_styles(book);
    write_summary(book, c, styles, companies);
    write_movements(book, c, styles, companies);
    write_reminders(book, c, styles, companies);
    write_collections(book, c, styles, companies);
    // libxlsxwriter assembles the file on closing, so this has to follow the last sheet.
    book.close();
}

bool has_expected_sheets(const QStringList& names) {
    static const QRegularExpression continuation(QStringLiteral("\\A(.+) \\(([1-9][0-9]*)\\)\\z"));
    QStringList bases;
    std::map<QString, std::vector<int>> parts;
    for (const QString& name : names) {
        if (SHEET_NAMES.contains(name)) {
            bases << name;
            continue;
        }
        const QRegularExpressionMatch match = continuation.match(name);
        if (!match.hasMatch() || !SHEET_NAMES.contains(match.captured(1))) return false;
        parts[match.captured(1)].push_back(match.captured(2).toInt());
    }
    QStringList expected = SHEET_NAMES;
    bases.sort();
    expected.sort();
    // Both lists are sorted, so sheet order is free, but a missing or repeated base name fails.
    if (bases != expected) return false;
    for (auto& entry : parts) {
        std::vector<int>& numbers = entry.second;
        std::sort(numbers.begin(), numbers.end());
        // Continuations count from 2 without gaps: 2, 3 passes, while 2, 4 fails because index 1
        // requires 3. Duplicates fail the same way, as does a number too large for `toInt`, which
        // yields 0.
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != static_cast<int>(i) + 2) return false;
    }
    return true;
}

}  // namespace zembra::excel_backup
