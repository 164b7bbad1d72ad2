/*
 * Writes the summary, movement and reminder sheets of the workbook. Each writer opens its sheet
 * with the column titles, runs one query and turns every result row into one sheet row as it
 * arrives. The column numbers in the writers follow both the SELECT list and the title list, so a
 * change to one of them must be carried through the others. Amounts stay whole kuruş through all
 * sums and become lira only at the cell, which keeps rounding out of the balances. Deleted
 * movements and reminders are left out.
 */
#include "backup/excel_sheets.h"
#include "backup/excel_backup.h"
#include "backup/iso_date.h"
#include "core/service.h"

namespace zembra::excel_backup {
namespace {

// The four placeholders take the kinds in the order of KINDS. The deletion test belongs in the
// join condition: in a WHERE clause it would drop customers whose movements are all deleted, who
// are listed here with zeros. A CASE without a match gives NULL, which SUM skips. TR is not one of
// SQLite's own collations, so the connection must have it registered.
const QString SUMMARY_SQL = QStringLiteral(
    "SELECT c.company_id, c.code, c.title, c.phone, "
    "COALESCE(SUM(CASE WHEN m.kind=? THEN m.amount END), 0), "
    "COALESCE(SUM(CASE WHEN m.kind=? THEN m.amount END), 0), "
    "COALESCE(SUM(CASE WHEN m.kind=? THEN m.amount END), 0), "
    "COALESCE(SUM(CASE WHEN m.kind=? THEN m.amount END), 0), c.blacklisted, c.active "
    "FROM customers c LEFT JOIN movements m ON m.customer_id=c.id AND m.deleted_at IS NULL "
    "GROUP BY c.id ORDER BY c.company_id, c.title COLLATE TR, c.id");

// The running balance depends on this order: one customer's movements stand together, oldest
// first, with the id settling equal times. The left join keeps a movement whose customer row is
// missing.
const QString MOVEMENTS_SQL = QStringLiteral(
    "SELECT c.company_id, c.code, c.title, m.occurred_at, m.kind, m.amount, m.description, "
    "m.due_date, m.customer_id FROM movements m LEFT JOIN customers c ON c.id=m.customer_id "
    "WHERE m.deleted_at IS NULL ORDER BY c.company_id, m.customer_id, m.occurred_at, m.id");

// Reminders without a customer stay in the list through the left join. Their company is NULL,
// which SQLite sorts first.
const QString REMINDERS_SQL = QStringLiteral(
    "SELECT c.company_id, c.title, r.title, r.description, COALESCE(r.expected_amount, 0), "
    "r.notify_at, r.auto_closed, r.done FROM reminders r "
    "LEFT JOIN customers c ON c.id=r.customer_id WHERE r.deleted_at IS NULL "
    "ORDER BY c.company_id, r.notify_at, r.id");

// A stored moment as a date-time cell, or as the stored text when it does not parse.
void moment_cell(xlsx::Sheet& sheet, int column, sqlite3_stmt* row, int source,
                 const Styles& styles) {
    const auto moment =
        iso_date::try_parse_utf8(column_utf8(row, source), sqlite3_column_bytes(row, source));
    if (moment)
        sheet.datetime(column, moment->date, moment->time, styles.datetime);
    else
        sheet.utf8(column, column_utf8(row, source));
}

// The sign rule of the balance, on the kind's stored bytes.
qint64 signed_amount(const char* kind, qint64 amount) {
    // Converted once and kept, since this runs for every movement.
    static const QByteArray debit = KINDS[0].toUtf8(), credit = KINDS[1].toUtf8(),
                            collection = KINDS[2].toUtf8(), payment = KINDS[3].toUtf8();
    // A missing kind, like an unknown one below, leaves the balance as it was, although the
    // movement's amount still appears in its own cell.
    if (kind == nullptr) return 0;
    // QByteArray compares the contents here, not the pointers. A debit of 10000 followed by a
    // collection of 4000 leaves 6000; a payment raises the balance as a debit does.
    if (debit == kind || payment == kind) return amount;
    if (credit == kind || collection == kind) return -amount;
    return 0;
}

}  // namespace

void write_summary(xlsx::Workbook& book, Connection& c, const Styles& styles,
                   const Companies& companies) {
    xlsx::Sheet sheet(book, SHEET_NAMES[0],
                      {{"Firma / Defter", 22},
                       {"Cari Kod", 14},
                       {"Ünvan", 30},
                       {"Telefon", 16},
                       {"Toplam Borçlandırma", 20},
                       {"Toplam Alacaklandırma", 20},
                       {"Toplam Tahsilat", 18},
                       {"Toplam Ödeme", 18},
                       {"Güncel Bakiye", 18},
                       {"Kara Liste", 12},
                       {"Durum", 12}},
                      styles.header);
    // The order of the bindings decides which total lands in columns 4 to 7.
    c.each_row(SUMMARY_SQL, {KINDS[0], KINDS[1], KINDS[2], KINDS[3]}, [&](sqlite3_stmt* row) {
        sheet.next_row();
        sheet.utf8(0, company_name(companies, row, 0));
        // Code, title and phone have the same index in the query and on the sheet.
        for (int column = 1; column <= 3; ++column) sheet.utf8(column, column_utf8(row, column));
        const qint64 debit = column_integer(row, 4), credit = column_integer(row, 5);
        const qint64 collected = column_integer(row, 6), paid = column_integer(row, 7);
        sheet.number(4, lira(debit), styles.money);
        sheet.number(5, lira(credit), styles.money);
        sheet.number(6, lira(collected), styles.money);
        sheet.number(7, lira(paid), styles.money);
        // The same sign rule as `signed_amount`, applied to totals: 10000 debit + 1000 paid - 2000
        // credit - 5000 collected = 4000 kuruş, written as 40.00.
        sheet.number(8, lira(debit + paid - credit - collected), styles.money);
        sheet.text(9, column_integer(row, 8) ? QStringLiteral("Evet") : QStringLiteral("Hayır"));
        sheet.text(10, column_integer(row, 9) ? QStringLiteral("Aktif") : QStringLiteral("Pasif"));
    });
    sheet.finish();
}

void write_movements(xlsx::Workbook& book, Connection& c, const Styles& styles,
                     const Companies& companies) {
    xlsx::Sheet sheet(book, SHEET_NAMES[1],
                      {{"Firma / Defter", 22},
                       {"Cari Kod", 14},
                       {"Cari Ünvan", 30},
                       {"Tarih / Saat", 18},
                       {"İşlem Türü", 16},
                       {"Tutar", 16},
                       {"Açıklama", 42},
                       {"Vade", 14},
                       {"İşlem Sonrası Bakiye", 20}},
                      styles.header);
    // Empty until the first row, so that row starts a new balance whatever its customer id is,
    // even the 0 that a NULL id reads as.
    std::optional<qint64> customer;
    qint64 balance = 0;
    c.each_row(MOVEMENTS_SQL, {}, [&](sqlite3_stmt* row) {
        const qint64 owner = column_integer(row, 8);
        // If customer 7 ends at 6000, the first movement of customer 8 still starts from 0.
        if (customer != owner) balance = 0;
        customer = owner;
        const qint64 amount = column_integer(row, 5);
        // Added before the last cell is written, because that column shows the balance after the
        // movement.
        balance += signed_amount(column_utf8(row, 4), amount);
        sheet.next_row();
        sheet.utf8(0, company_name(companies, row, 0));
        sheet.utf8(1, column_utf8(row, 1));
        sheet.utf8(2, column_utf8(row, 2));
        moment_cell(sheet, 3, row, 3, styles);
        sheet.utf8(4, column_utf8(row, 4));
        sheet.number(5, lira(amount), styles.money);
        sheet.utf8(6, column_utf8(row, 6));
        // A due date that does not parse fails the whole copy rather than hide a date.
        if (sqlite3_column_bytes(row, 7) > 0)
            sheet.date(7,
                       iso_date::parse_utf8(column_utf8(row, 7), sqlite3_column_bytes(row, 7)).date,
                       styles.date);
        sheet.number(8, lira(balance), styles.money);
    });
    sheet.finish();
}

void write_reminders(xlsx::Workbook& book, Connection& c, const Styles& styles,
                     const Companies& companies) {
    xlsx::Sheet sheet(book, SHEET_NAMES[2],
                      {{"Firma / Defter", 22},
                       {"Cari", 26},
                       {"Başlık", 26},
                       {"Açıklama", 40},
                       {"Beklenen Tutar", 18},
                       {"Tarih / Saat", 18},
                       {"Durum", 20}},
                      styles.header);
    c.each_row(REMINDERS_SQL, {}, [&](sqlite3_stmt* row) {
        sheet.next_row();
        sheet.utf8(0, company_name(companies, row, 0));
        for (int column = 1; column <= 3; ++column) sheet.utf8(column, column_utf8(row, column));
        // A reminder without an expected amount shows 0.00, as the query turns NULL into 0.
        sheet.number(4, lira(column_integer(row, 4)), styles.money);
        moment_cell(sheet, 5, row, 5, styles);
        // The automatic closing is tested first, so a reminder with both flags set reads "Otomatik
        // kapatıldı".
        sheet.text(6, column_integer(row, 6)   ? QStringLiteral("Otomatik kapatıldı")
                      : column_integer(row, 7) ? QStringLiteral("Tamamlandı")
                                               : QStringLiteral("Bekliyor"));
    });
    sheet.finish();
}

}  // namespace zembra::excel_backup
