// Times the overview figures, an account statement and the general report against a large data
// file, each beside bare reads of the same rows, so that every figure is a ratio.
//
//   report_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated (reproducibly, from a fixed seed) when it does not exist; the
// program works on a copy of it. The statement is timed on a customer with 5000 movements; the
// generator makes none that busy, so the copy gets one.

#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/database.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zembra;
using namespace zembra::bench;

namespace {

// --- the overview: every live movement of the company ------------------------------------

// --- statement and report: whole movement rows -------------------------------------------

// Every column of a row in its plainest form, the least a reader of the rows must build.
struct WholeRow {
    std::vector<qint64> numbers;
    std::vector<QString> texts;
};

WholeRow read_whole(sqlite3_stmt* s) {
    WholeRow row;
    const int count = sqlite3_column_count(s);
    for (int i = 0; i < count; ++i) {
        if (sqlite3_column_type(s, i) == SQLITE_TEXT)
            row.texts.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                  sqlite3_column_bytes(s, i)));
        else
            row.numbers.push_back(sqlite3_column_int64(s, i));
    }
    return row;
}

size_t fastest_whole_read(Connection& c, const QString& sql, const Params& params) {
    std::vector<WholeRow> rows;
    c.each_row(sql, params, [&](sqlite3_stmt* s) { rows.push_back(read_whole(s)); });
    return rows.size();
}

const QString CUSTOMER_ROWS_SQL = QStringLiteral(
    "SELECT m.*, u.username FROM movements m LEFT JOIN users u ON u.id=m.user_id "
    "WHERE m.customer_id=? AND m.deleted_at IS NULL AND m.occurred_at >= ? AND m.occurred_at < ? "
    "ORDER BY m.occurred_at, m.id");

const QString PERIOD_ROWS_SQL = QStringLiteral(
    "SELECT m.*, c.title, c.code FROM movements m JOIN customers c ON c.id=m.customer_id "
    "WHERE c.company_id=1 AND m.deleted_at IS NULL AND m.occurred_at >= ? AND m.occurred_at < ? "
    "ORDER BY m.occurred_at, m.id");

const QString PERIOD_TOTALS_SQL = QStringLiteral(
    "SELECT m.kind, SUM(m.amount), COUNT(*) FROM movements m JOIN customers c "
    "ON c.id=m.customer_id WHERE c.company_id=? AND m.deleted_at IS NULL AND m.occurred_at >= ? "
    "AND m.occurred_at < ? GROUP BY m.kind");

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const BenchOptions bench = bench_options(application.arguments());
    const GeneratorOptions& options = bench.data;
    const int runs = bench.runs;

    QTemporaryDir work;
    const QString copy = working_copy(options.path, work.path());
    if (copy.isEmpty()) return 1;
    Database db(copy);
    Connection& c = db.connection();
    const qint64 busy = add_busy_customer(db);
    Service service(db);
    service._sign_in(1);
    std::printf("copy of %s: %lld customers, %lld movements\n", qPrintable(options.path),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());

    const double dashboard = best_ms(runs, [&] { service.dashboard(); });
    report("dashboard", dashboard, best_ms(runs, [&] { naive_company_read(c); }),
           best_ms(runs, [&] { fastest_company_read(c); }));

    // A statement takes milliseconds, so it gets more runs to find an undisturbed one.
    size_t rows = 0;
    const int short_runs = runs * 10;
    const Params all_of_busy = {busy, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01")};
    const double statement = best_ms(short_runs, [&] {
        rows = service.statement(busy, "2000-01-01", "2099-12-31").rows.size();
    });
    report("statement (5000 movements, all)", statement,
           best_ms(short_runs, [&] { c.rows(CUSTOMER_ROWS_SQL, all_of_busy); }),
           best_ms(short_runs, [&] { fastest_whole_read(c, CUSTOMER_ROWS_SQL, all_of_busy); }));
    std::printf("%-34s %zu rows\n", "", rows);
    // One year of them: the earlier ones only add up to the opening balance, but they are rows
    // the statement has to look at, so the bare reads take every row up to the year's end.
    const Params busy_year = {busy, QStringLiteral("2000-01-01"), QStringLiteral("2025-01-01")};
    const double statement_year = best_ms(short_runs, [&] {
        rows = service.statement(busy, "2024-01-01", "2024-12-31").rows.size();
    });
    report("statement (5000 movements, 2024)", statement_year,
           best_ms(short_runs, [&] { c.rows(CUSTOMER_ROWS_SQL, busy_year); }),
           best_ms(short_runs, [&] { fastest_whole_read(c, CUSTOMER_ROWS_SQL, busy_year); }));
    std::printf("%-34s %zu rows\n", "", rows);

    // The general report's call sums and counts in SQL and holds no rows; its detail rows are
    // read by whoever writes them, so the stream is timed beside bare reads of the same rows.
    const Params year = {QStringLiteral("2024-01-01"), QStringLiteral("2025-01-01")};
    const Params year_totals = {qint64(1), QStringLiteral("2024-01-01"),
                                QStringLiteral("2025-01-01")};
    CompanyReport year_report;
    const double company_report =
        best_ms(runs, [&] { year_report = service.company_report("2024-01-01", "2024-12-31"); });
    report("company_report (2024, Tümü)", company_report,
           best_ms(runs, [&] { c.rows(PERIOD_TOTALS_SQL, year_totals); }),
           best_ms(runs, [&] { c.rows(PERIOD_TOTALS_SQL, year_totals); }));
    std::printf("%-34s %lld rows counted\n", "", year_report.row_count);
    const double report_mb = anonymous_growth_mb(
        [&] { year_report = service.company_report("2024-01-01", "2024-12-31"); });
    std::printf("%-34s %10.1f MB more memory at its peak\n", "company_report (2024, Tümü)",
                report_mb);
    const double filtered = best_ms(
        runs, [&] { year_report = service.company_report("2024-01-01", "2024-12-31", KINDS[2]); });
    std::printf("%-34s %10.1f ms   (%lld rows counted)\n", "company_report (2024, Tahsilat)",
                filtered, year_report.row_count);

    year_report = service.company_report("2024-01-01", "2024-12-31");
    const auto stream = [&] {
        rows = 0;
        service.each_report_row(year_report, [&](const ReportRow&) {
            ++rows;
            return true;
        });
    };
    report("each_report_row (2024, Tümü)", best_ms(runs, stream),
           best_ms(runs, [&] { c.rows(PERIOD_ROWS_SQL, year); }),
           best_ms(runs, [&] { fastest_whole_read(c, PERIOD_ROWS_SQL, year); }));
    std::printf("%-34s %zu rows, %.1f MB more memory at its peak\n", "", rows,
                anonymous_growth_mb(stream));
    return 0;
}
