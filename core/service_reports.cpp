/*
 * Computes the figures shown for a company: dashboard totals, the blacklist summary, a customer's
 * statement, the period report and monthly volumes. Date ranges pass through date_bounds, which
 * turns two inclusive days into text limits that the queries compare with the stored times. The
 * dashboard takes balances and uncovered debits from one ledger scan, while the reports aggregate
 * in SQL. A company report carries its own range and filter, and the detail rows are streamed
 * later from those same values.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/ledger_scan.h"
#include "core/periods.h"
#include "core/service.h"

#include <sqlite3.h>

#include <algorithm>

namespace zembra {
namespace {

const QString ALL_KINDS = QStringLiteral("Tümü");

// The sign rule of the ledger as an SQL expression, built from the one list of raising kinds.
QString signed_amount_sql() {
    // Joining two kinds A and B gives A','B, and the quotes already in the template complete it to
    // IN ('A','B'). The kinds go into the SQL as text, so none of them may contain a single quote.
    return QStringLiteral("CASE WHEN kind IN ('%1') THEN amount ELSE -amount END")
        .arg(POSITIVE.join(QStringLiteral("','")));
}

// Effective due date (the postponed date, else the due date) of the uncovered debits, given as a
// JSON array of movement ids.
const QString EFFECTIVE_DUE_SQL = QStringLiteral(
    "SELECT COALESCE(NULLIF(s.postponed_to, ''), m.due_date), j.key, COALESCE(s.done, 0) "
    "FROM json_each(?) j JOIN movements m ON m.id=j.value "
    "LEFT JOIN collection_state s ON s.movement_id=m.id");

// There is no lower limit on notify_at, so reminders whose time has already passed are counted
// along with those up to the given moment.
const QString OPEN_REMINDERS_SQL = QStringLiteral(
    "SELECT COUNT(*) FROM reminders r JOIN customers c ON c.id=r.customer_id "
    "WHERE c.company_id=? AND r.deleted_at IS NULL AND r.done=0 AND r.auto_closed=0 "
    "AND r.notify_at <= ?");

// The three zero columns are placeholders that statement() overwrites row by row. The running
// balance depends on this order, with the id deciding between movements of the same time, and the
// LEFT JOIN keeps movements that have no matching user.
const QString STATEMENT_ROWS_SQL = QStringLiteral(
    "SELECT m.*, u.username, 0 AS debit, 0 AS credit, 0 AS balance FROM movements m "
    "LEFT JOIN users u ON u.id=m.user_id WHERE m.customer_id=? AND m.deleted_at IS NULL "
    "AND m.occurred_at >= ? AND m.occurred_at < ? ORDER BY m.occurred_at, m.id");

// Shared tail of the period queries. Its parameters are company, lower limit and upper limit, in
// that order, and a query that appends conditions must bind its own values after them. The
// trailing space keeps the appended text apart.
const QString PERIOD_SQL = QStringLiteral(
    "FROM movements m JOIN customers c ON c.id=m.customer_id WHERE c.company_id=? "
    "AND m.deleted_at IS NULL AND m.occurred_at >= ? AND m.occurred_at < ? ");

// The detail rows; the last two parameters are "every kind" and the one kind otherwise.
const QString REPORT_STREAM_SQL =
    QStringLiteral(
        "SELECT m.id, m.occurred_at, c.title, c.code, m.kind, m.description, m.amount ") +
    PERIOD_SQL + QStringLiteral("AND (? OR m.kind=?) ORDER BY m.occurred_at, m.id");

// The bytes are copied into the QString, so the result outlives the statement's current row. An
// SQL NULL arrives as a null pointer with length 0 and gives a null string.
QString column_text(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// Sales on account and collections per month of the period; the month is the stored date's
// first seven characters.
const QString MONTHLY_SQL = QStringLiteral(
                                "SELECT substr(m.occurred_at, 1, 7), m.kind, "
                                "SUM(m.amount) ") +
                            PERIOD_SQL +
                            QStringLiteral("AND m.kind IN (?, ?) GROUP BY 1, 2 ORDER BY 1");

// Total and number of movements per kind: the summary and the count of the detail rows in one
// pass, whatever the filter.
const QString REPORT_TOTALS_SQL = QStringLiteral("SELECT m.kind, SUM(m.amount), COUNT(*) ") +
                                  PERIOD_SQL + QStringLiteral("GROUP BY m.kind");

// The two dates of a range, checked; the second is returned as a text that sorts after every
// stored time of the last day and before the next day: the day followed by the highest
// character. The day after would not do for 31.12.9999, which has no ISO text.
std::pair<QString, QString> date_bounds(const QString& start, const QString& end) {
    const QDate first = parse_iso_date(start);
    const QDate last = parse_iso_date(end);
    if (first > last) throw UserError(QStringLiteral("Başlangıç tarihi bitişten sonra olamaz."));
    // For an end of 2024-03-31, the stored 2024-03-31T23:59:59 sorts below the limit because T is
    // lower than the added character, and 2024-04-01 sorts above it because the month already
    // differs. Equal start and end dates thus cover one whole day.
    return {start, last.toString(Qt::ISODate) + QChar(0xFFFF)};
}

// What is left of the dated debits due before today, follow-up closed or not, and what is to
// be collected today as `ledger::to_collect_today` counts it.
void add_due_amounts(Connection& c, qint64 company_id, const ledger::Scan& scan, const QDate& day,
                     Dashboard& figures) {
    // ISO dates sort as text in calendar order, so today is encoded once and compared with the
    // column bytes without parsing a date for each row.
    const QByteArray today = day.toString(Qt::ISODate).toUtf8();
    c.each_row(EFFECTIVE_DUE_SQL, {ledger::id_array(scan.uncovered)}, [&](sqlite3_stmt* row) {
        const QByteArray due(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                             sqlite3_column_bytes(row, 0));
        // The key from json_each is the element's position in the array, which is used directly as
        // an index. The ids passed to the query must therefore stay in the order of
        // scan.uncovered.
        const qint64 remaining =
            scan.uncovered[static_cast<size_t>(sqlite3_column_int64(row, 1))].remaining;
        // A closed follow-up keeps a debit due today out of today's figure, but a debit due
        // earlier counts as overdue either way. Later due dates add to neither figure.
        if (due == today && sqlite3_column_int(row, 2) == 0)
            figures.today += remaining;
        else if (due < today)
            figures.overdue += remaining;
    });
    figures.today += ledger::plans_to_collect_today(c, company_id, day);
}

}  // namespace

// Receivable from active customers in good standing, payable to any customer, the count, and
// what the blacklisted or inactive ones owe when the summary is asked for too.
void ledger::add_balances(Connection& c, qint64 company_id, const Scan& scan, Dashboard& figures,
                          BlacklistSummary* blacklist) {
    c.each_row(QStringLiteral("SELECT id, active, blacklisted FROM customers WHERE company_id=?"),
               {company_id}, [&](sqlite3_stmt* row) {
                   ++figures.customers;
                   const bool in_good_standing =
                       sqlite3_column_int(row, 1) != 0 && sqlite3_column_int(row, 2) == 0;
                   if (blacklist && !in_good_standing) ++blacklist->count;
                   const auto sums = scan.sums.find(sqlite3_column_int64(row, 0));
                   // Customers without an entry in the scan have already been counted above; they
                   // only have no balance to add.
                   if (sums == scan.sums.end()) return;
                   const qint64 balance = sums->second.debit - sums->second.credit;
                   if (balance > 0 && in_good_standing) figures.receivable += balance;
                   if (balance > 0 && blacklist && !in_good_standing)
                       blacklist->receivable += balance;
                   // Subtracting the negative balance raises the payable: debit 200 and credit 500
                   // give -300 and add 300. Standing plays no part here, unlike for the
                   // receivable.
                   if (balance < 0) figures.payable -= balance;
               });
}

// Without a selected company the figures stay at their initial values. Otherwise one scan serves
// both the balances and the due amounts, so the two rest on the same reading of the ledger.
Dashboard Service::dashboard() {
    Dashboard figures;
    if (!company_id_) return figures;
    Connection& c = db_.connection();
    const ledger::Scan scan = ledger::scan_company(c, *company_id_);
    ledger::add_balances(c, *company_id_, scan, figures);
    add_due_amounts(c, *company_id_, scan, clock::now().date(), figures);
    // The limit lies seven days ahead, written as ISO text because the query compares it with
    // notify_at as text.
    const QString horizon = clock::now().addDays(7).toString(u"yyyy-MM-ddTHH:mm:ss");
    figures.reminders = c.scalar(OPEN_REMINDERS_SQL, {*company_id_, horizon}).toLongLong();
    return figures;
}

BlacklistSummary Service::blacklist_summary() {
    BlacklistSummary summary;
    if (!company_id_) return summary;
    for (const Record& row : db_.rows(QStringLiteral("SELECT id FROM customers WHERE company_id=? "
                                                     "AND (blacklisted<>0 OR active=0)"),
                                      {*company_id_})) {
        ++summary.count;
        // Each balance is clamped on its own so that one customer's credit can't reduce another's
        // debt: balances of 400 and -150 give a count of 2 and a receivable of 400, not 250.
        summary.receivable += std::max<qint64>(0, balance(row.integer(QStringLiteral("id"))));
    }
    return summary;
}

Statement Service::statement(qint64 customer_id, const QString& start, const QString& end) {
    const auto [from, until] = date_bounds(start, end);
    Statement result;
    result.customer = customer(customer_id);
    result.start = start;
    result.end = end;
    Connection& c = db_.connection();
    // The opening balance is the signed sum of the undeleted movements before the first day, 0
    // when there are none. It uses the same list of raising kinds as the row loop below, which
    // keeps the opening and the running balance consistent.
    result.opening =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM movements WHERE customer_id=? "
                                "AND deleted_at IS NULL AND occurred_at < ?")
                     .arg(signed_amount_sql()),
                 {customer_id, from})
            .toLongLong();
    qint64 running = result.opening;
    result.rows = c.rows(STATEMENT_ROWS_SQL, {customer_id, from, until});
    for (Record& row : result.rows) {
        const qint64 amount = row.integer(QStringLiteral("amount"));
        const bool raises = POSITIVE.contains(row.text(QStringLiteral("kind")));
        // From an opening of 1000, a raising 500 gives 1500 and a lowering 200 then gives 1300.
        // The closing balance thus equals opening plus total debit minus total credit.
        running += raises ? amount : -amount;
        (raises ? result.debit : result.credit) += amount;
        row.set(QStringLiteral("debit"), raises ? amount : qint64(0));
        row.set(QStringLiteral("credit"), raises ? qint64(0) : amount);
        row.set(QStringLiteral("balance"), running);
    }
    result.balance = running;
    return result;
}

CompanyReport Service::company_report(const QString& start, const QString& end,
                                      const QString& kind_filter) {
    require_user();
    const auto [from, until] = date_bounds(start, end);
    if (kind_filter != ALL_KINDS && !KINDS.contains(kind_filter))
        throw UserError(QStringLiteral("Geçersiz işlem filtresi."));
    CompanyReport report;
    report.start = start;
    report.end = end;
    report.kind_filter = kind_filter;
    // The query returns no row for a kind without movements, so each known kind starts at 0 and
    // can be read below even when no company is selected.
    for (const QString& kind : KINDS) report.totals.insert(kind, 0);
    if (company_id_) {
        const bool every_kind = kind_filter == ALL_KINDS;
        db_.connection().each_row(REPORT_TOTALS_SQL, {*company_id_, from, until},
                                  [&](sqlite3_stmt* s) {
                                      const QString kind = column_text(s, 0);
                                      report.totals[kind] = sqlite3_column_int64(s, 1);
                                      // The filter limits only the row count, which has to match
                                      // the detail rows streamed by each_report_row. The totals,
                                      // the net and the summary cover all kinds whatever the
                                      // filter.
                                      if (every_kind || kind == kind_filter)
                                          report.row_count += sqlite3_column_int64(s, 2);
                                  });
    }
    const CustomerTotals& t = report.totals;
    // The kinds are addressed by position here and in the summary, so reordering KINDS would
    // silently change both the net and the amounts beside the labels.
    report.net = t[KINDS[0]] + t[KINDS[3]] - t[KINDS[1]] - t[KINDS[2]];
    report.summary = {{QStringLiteral("Toplam borçlandırılan"), t[KINDS[0]]},
                      {QStringLiteral("Toplam tahsilat"), t[KINDS[2]]},
                      {QStringLiteral("Toplam alacaklandırma"), t[KINDS[1]]},
                      {QStringLiteral("Toplam ödeme"), t[KINDS[3]]},
                      {QStringLiteral("Net dönem farkı"), report.net}};
    return report;
}

std::vector<MonthVolume> Service::monthly_volume(const QString& start, const QString& end) {
    require_user();
    // Called only for its checks, so a bad or reversed range throws even when no company is
    // selected.
    date_bounds(start, end);
    if (!company_id_) return {};
    return ledger::monthly_volume(db_.connection(), *company_id_, start, end);
}

// Months with neither sales nor collections get no entry, so the result can have gaps.
std::vector<MonthVolume> ledger::monthly_volume(Connection& c, qint64 company_id,
                                                const QString& start, const QString& end) {
    const auto [from, until] = date_bounds(start, end);
    std::vector<MonthVolume> months;
    const QString& sales = KINDS[0];
    const QString& collections = KINDS[2];
    c.each_row(
        MONTHLY_SQL, {company_id, from, until, sales, collections}, [&](sqlite3_stmt* s) {
            const QDate month =
                QDate::fromString(column_text(s, 0) + QStringLiteral("-01"), Qt::ISODate);
            if (!month.isValid()) return;
            // Rows arrive sorted by month, so comparing with the last entry is enough to merge the
            // sales row and the collections row of one month.
            if (months.empty() || months.back().month != month) months.push_back({month});
            (column_text(s, 1) == sales ? months.back().sales : months.back().collections) +=
                sqlite3_column_int64(s, 2);
        });
    return months;
}

// Range and filter come from the report itself, not from the caller, so the rows belong to the
// same selection as its totals. The visitor's result is handed on to each_row_while as the
// callback's own.
void Service::each_report_row(const CompanyReport& report, const RowVisitor& visit) {
    require_user();
    if (!company_id_) return;
    const auto [from, until] = date_bounds(report.start, report.end);
    const bool every_kind = report.kind_filter == ALL_KINDS;
    db_.connection().each_row_while(REPORT_STREAM_SQL,
                                    {*company_id_, from, until, every_kind, report.kind_filter},
                                    [&](sqlite3_stmt* s) {
                                        ReportRow row;
                                        row.id = sqlite3_column_int64(s, 0);
                                        row.occurred_at = column_text(s, 1);
                                        row.customer_title = column_text(s, 2);
                                        row.customer_code = column_text(s, 3);
                                        row.kind = column_text(s, 4);
                                        row.description = column_text(s, 5);
                                        row.amount = sqlite3_column_int64(s, 6);
                                        return visit(row);
                                    });
}

RowSource Service::report_rows(const CompanyReport& report) {
    // The report is captured by copy but the service by pointer, so the service must outlive the
    // returned source. The query runs when the source is called and then sees the data as it is at
    // that moment.
    return [this, report](const RowVisitor& visit) { each_report_row(report, visit); };
}

}  // namespace zembra
