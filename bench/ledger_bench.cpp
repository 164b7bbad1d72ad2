// Times the ledger operations that run on every tick or every entry against a large data
// file, each beside bare reads of the same rows, so that every figure is a ratio.
//
//   ledger_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated (reproducibly, from a fixed seed) when it does not exist; the
// program works on a copy of it.

#include "bench/common.h"
#include "bench/timing.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ledger_figures.h"
#include "core/ledger_scan.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <unordered_map>
#include <vector>

using namespace zembra;
using namespace zembra::bench;

namespace {

size_t naive_customer_list(Connection& c) {
    return c
        .rows(QStringLiteral(
            "SELECT c.*, COALESCE(t.debit, 0) AS debit, COALESCE(t.credit, 0) AS credit, "
            "t.last_transaction FROM customers c LEFT JOIN (SELECT customer_id, "
            "SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount ELSE 0 END) AS debit, "
            "SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN 0 ELSE amount END) AS credit, "
            "MAX(occurred_at) AS last_transaction FROM movements WHERE deleted_at IS NULL "
            "GROUP BY customer_id) t ON t.customer_id=c.id WHERE c.company_id=1 "
            "ORDER BY c.title COLLATE TR"))
        .size();
}

size_t fastest_customer_list(Connection& c) {
    fastest_company_read(c);
    return c
        .rows(
            QStringLiteral("SELECT * FROM customers WHERE company_id=1 ORDER BY title COLLATE TR"))
        .size();
}

qint64 customer_with_about(Connection& c, int movements) {
    return c
        .scalar(QStringLiteral("SELECT customer_id FROM movements WHERE deleted_at IS NULL "
                               "GROUP BY customer_id ORDER BY ABS(COUNT(*) - ?) LIMIT 1"),
                {movements})
        .toLongLong();
}

double bare_insert_ms(Database& db, qint64 customer, int runs) {
    return best_ms(runs, [&] {
        db.transaction([&](Connection& c) {
            c.exec(
                QStringLiteral("INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                               "user_id, created_at) VALUES(?, '2026-12-01T10:00:00', 'Tahsilat', "
                               "100, 1, '2026-12-01T10:00:00')"),
                {customer});
        });
    });
}

double save_movement_ms(Service& service, qint64 customer, int runs) {
    return best_ms(runs, [&] {
        service.save_movement(customer, KINDS[0], 1000, QStringLiteral("2026-12-01T10:00:00"),
                              QString(), QStringLiteral("2026-12-20"), std::nullopt, true);
    });
}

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
    Service service(db);
    service._sign_in(1);
    std::printf("%s: %d customers, %lld movements\n", qPrintable(options.path), options.customers,
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());

    size_t items = 0;
    const double collections = best_ms(runs, [&] { items = service.collections(true).size(); });
    report("collections (include done)", collections, best_ms(runs, [&] { naive_company_read(c); }),
           best_ms(runs, [&] { fastest_company_read(c); }));
    std::printf("%-34s %zu items; the set-off scan alone %.1f ms\n", "", items,
                best_ms(runs, [&] { ledger::scan_company(c, 1); }));

    // The collections page asks for every item with the open amounts by lateness from the same
    // scan; beside it, the list alone as the page read it before, and the grouping alone.
    const double plain = best_ms(runs, [&] { items = service.collections(true, true).size(); });
    const double aged = best_ms(runs, [&] { items = service.collection_list().items.size(); });
    const ledger::Scan scan = ledger::scan_company(c, 1);
    const ledger::Postponements moved = ledger::postponements(c, scan);
    const double grouping = best_ms(
        runs, [&] { ledger::age(scan, ledger::postponements(c, scan), clock::now().date()); });
    std::printf(
        "%-34s %10.1f ms   collections(true, true) %8.1f ms (%.3fx)   grouping alone "
        "%.2f ms, %zu postponed\n",
        "collection list with aging", aged, plain, aged / plain, grouping, moved.size());

    const double customers = best_ms(runs, [&] { items = service.customers().size(); });
    report("customers (list with totals)", customers,
           best_ms(runs, [&] { naive_customer_list(c); }),
           best_ms(runs, [&] { fastest_customer_list(c); }));

    const qint64 customer = customer_with_about(c, 50);
    const int entries = 20;
    const double save = save_movement_ms(service, customer, entries);
    const double insert = bare_insert_ms(db, customer, entries);
    std::printf("%-34s %10.2f ms   bare durable insert %8.2f ms (%.2fx)   [customer %lld]\n",
                "save_movement (50 movements)", save, insert, save / insert, customer);
    return 0;
}
