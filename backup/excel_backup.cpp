#include "backup/excel_backup.h"

#include "backup/excel_sheets.h"
#include "core/database.h"

#include <xlsxwriter.h>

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
    for (const Record& row : c.rows(QStringLiteral("SELECT id, name FROM companies")))
        companies.emplace(row.integer("id"), row.text("name").toUtf8());
    return companies;
}

}  // namespace

const char* company_name(const Companies& companies, sqlite3_stmt* row, int column) {
    static const char* const NONE = "—";
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return NONE;
    const auto found = companies.find(column_integer(row, column));
    return found == companies.end() ? NONE : found->second.constData();
}

void build(Database& db, const QString& path) {
    Connection& c = db.connection();
    const Companies companies = read_companies(c);
    xlsx::Workbook book(path);
    const Styles styles = add_styles(book);
    write_summary(book, c, styles, companies);
    write_movements(book, c, styles, companies);
    write_reminders(book, c, styles, companies);
    write_collections(book, c, styles, companies);
    book.close();
}

}  // namespace zembra::excel_backup
