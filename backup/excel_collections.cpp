/*
 * Fills the sheet of amounts still to be collected. One list is fed from two sources: debits that
 * the ledger scan finds uncovered by credits, and manual collection reminders that expect an
 * amount. Both queries return seven columns in the same layout, so one reader serves them, and
 * only the third column differs in meaning. The items are gathered in memory before anything is
 * written, because the order by effective due date runs across both sources.
 */
#include "backup/excel_backup.h"
#include "backup/excel_sheets.h"
#include "backup/iso_date.h"
#include "core/clock.h"
#include "core/ledger_scan.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zembra::excel_backup {
namespace {

// The dated debits that credits leave uncovered, in the order of customer, time and id.
const QString DEBIT_ITEMS_SQL = QStringLiteral(
    "SELECT c.company_id, c.title, m.id, m.due_date, s.postponed_to, COALESCE(s.done, 0), "
    "COALESCE(s.last_note, '') FROM json_each(?) j JOIN movements m ON m.id=j.value "
    "LEFT JOIN customers c ON c.id=m.customer_id "
    "LEFT JOIN collection_state s ON s.movement_id=m.id "
    "ORDER BY m.customer_id, m.occurred_at, m.id");

// Manual payment plans with something still expected.
const QString PLAN_ITEMS_SQL = QStringLiteral(
    "SELECT c.company_id, c.title, r.expected_amount, substr(r.event_at, 1, 10), s.postponed_to, "
    "COALESCE(s.done, 0), COALESCE(s.last_note, '') FROM reminders r "
    "LEFT JOIN customers c ON c.id=r.customer_id "
    "LEFT JOIN reminder_collection_state s ON s.reminder_id=r.id "
    "WHERE r.movement_id IS NULL AND r.is_collection=1 AND r.deleted_at IS NULL "
    "AND COALESCE(r.expected_amount, 0) > 0 ORDER BY r.id");

struct Item {
    const char* company;  // owned by the company map
    QString customer;
    // The postponed date when there is one, otherwise the original date; still the stored text,
    // parsed only when the row is written.
    QString effective_due;
    // In kuruş; `lira` converts it at the cell.
    qint64 remaining;
    bool closed;
    QString note;
};

// Credits are set off per customer, so scanning company by company, and the customers that
// belong to no company one by one, covers every customer of the file exactly once.
std::unordered_map<qint64, qint64> uncovered_everywhere(Connection& c) {
    std::unordered_map<qint64, qint64> remaining;
    // Keyed by movement id, so a debit reported twice would overwrite its entry and not count
    // double.
    auto take = [&](const ledger::Scan& scan) {
        for (const ledger::Uncovered& debt : scan.uncovered)
            remaining[debt.movement_id] = debt.remaining;
    };
    for (const Record& row : c.rows(QStringLiteral(
             "SELECT DISTINCT company_id FROM customers WHERE company_id IS NOT NULL")))
        take(ledger::scan_company(c, row.integer("company_id")));
    for (const Record& row :
         c.rows(QStringLiteral("SELECT id FROM customers WHERE company_id IS NULL")))
        take(ledger::scan_customer(c, row.integer("id")));
    return remaining;
}

// Builds a JSON array such as [12,57], so that a single bound parameter carries any number of ids
// into json_each. An empty map gives [], which yields no rows. The ids come in hash order, so the
// query has to sort for itself.
QString json_ids(const std::unordered_map<qint64, qint64>& remaining) {
    QStringList ids;
    for (const auto& entry : remaining) ids << QString::number(entry.first);
    return u'[' + ids.join(u',') + u']';
}

// The caller supplies `remaining`, because column 2 is a movement id in one query and the expected
// amount in the other. A NULL postponement reads as empty text and falls back to column 3.
Item read_item(sqlite3_stmt* row, const Companies& companies, qint64 remaining) {
    const QString postponed = column_text(row, 4);
    return {company_name(companies, row, 0),
            column_text(row, 1),
            postponed.isEmpty() ? column_text(row, 3) : postponed,
            remaining,
            column_integer(row, 5) != 0,
            column_text(row, 6)};
}

std::vector<Item> collection_items(Connection& c, const Companies& companies) {
    const std::unordered_map<qint64, qint64> remaining = uncovered_everywhere(c);
    std::vector<Item> items;
    c.each_row(DEBIT_ITEMS_SQL, {json_ids(remaining)}, [&](sqlite3_stmt* row) {
        // `at` cannot miss here: the query returns only movements whose ids were taken from this
        // same map.
        items.push_back(read_item(row, companies, remaining.at(column_integer(row, 2))));
    });
    c.each_row(PLAN_ITEMS_SQL, {}, [&](sqlite3_stmt* row) {
        items.push_back(read_item(row, companies, column_integer(row, 2)));
    });
    // ISO dates sort correctly as text: "2024-03-05" comes before "2024-11-01". The stable sort
    // keeps the query order among equal dates, with debits ahead of payment plans.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.effective_due < b.effective_due;
    });
    return items;
}

// Closing wins over lateness: a closed item that is 10 days late reads "Takip kapalı", while its
// delay column still shows 10.
QString status(const Item& item, qint64 late_days) {
    if (item.closed) return QStringLiteral("Takip kapalı");
    if (late_days > 0) return QStringLiteral("%1 gün gecikmiş").arg(late_days);
    return QStringLiteral("Güncel");
}

}  // namespace

void write_collections(xlsx::Workbook& book, Connection& c, const Styles& styles,
                       const Companies& companies) {
    xlsx::Sheet sheet(book, SHEET_NAMES[3],
                      {{"Firma / Defter", 22},
                       {"Cari", 26},
                       {"Vade / Planlanan Tarih", 20},
                       {"Kalan Tutar", 18},
                       {"Gecikme (Gün)", 14},
                       {"Durum", 16},
                       {"Son Not", 40}},
                      styles.header);
    // Read once, so every row is measured against the same day even when the writing runs past
    // midnight.
    const QDate today = clock::now().date();
    for (const Item& item : collection_items(c, companies)) {
        // An effective due date that does not parse fails the whole copy.
        const QDate due = iso_date::parse_date(item.effective_due);
        // Due on 1 March and written on 11 March gives 10. A due date of tomorrow gives -1, which
        // is raised to 0, so items due today or later count as current.
        const qint64 late_days = std::max<qint64>(0, due.daysTo(today));
        sheet.next_row();
        sheet.utf8(0, item.company);
        sheet.text(1, item.customer);
        sheet.date(2, due, styles.date);
        sheet.number(3, lira(item.remaining), styles.money);
        sheet.number(4, static_cast<double>(late_days));
        sheet.text(5, status(item, late_days));
        sheet.text(6, item.note);
    }
    sheet.finish();
}

}  // namespace zembra::excel_backup
