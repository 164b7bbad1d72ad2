// Times the customers page and the customer card against a large data file, each beside the
// bare service calls that feed it, so that every figure is a ratio.
//
//   customers_page_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless (QT_QPA_PLATFORM=offscreen); the program works on a copy of the data file.

#include "bench/common.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "core/clock.h"
#include "core/service.h"
#include "ui/dates.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/table.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace zembra;
using namespace zembra::bench;

namespace {

// The rows of the customer list as a table widget would take them, for the comparison with
// the view the page uses.
QList<TableRow> widget_rows(const Records& customers, const MainWindow& window) {
    QList<TableRow> rows;
    for (const Record& c : customers) {
        const auto amount = [&](const char* column) {
            const qint64 value = c.integer(QString::fromLatin1(column));
            return Cell(SortValue{window.fmt(value), value});
        };
        rows.append(
            {c["id"],
             {c.text("code"), c.text("title"), c.text("phone"),
              SortValue{display_date(c.text("last_transaction")), c.text("last_transaction")},
              amount("debit"), amount("credit"), amount("balance"), QStringLiteral("Güncel")}});
    }
    return rows;
}

// One keystroke in the search line, until the page has narrowed and painted its rows.
double keystroke_ms(QLineEdit& search, QTimer& delay, const QString& text) {
    return best_ms(1, [&] {
        search.setText(text);
        while (delay.isActive()) QApplication::processEvents();
        QApplication::processEvents();
    });
}

}  // namespace

int main(int argc, char** argv) {
    WindowBench start(argc, argv);
    if (!start.copy.ready()) return 1;
    const BenchOptions& bench = start.options;
    const int runs = bench.runs;
    Workbench& bench_copy = start.copy;
    Database& db = *bench_copy.db;
    Connection& c = db.connection();
    Service& service = *bench_copy.service;
    std::printf("%s: %lld customers, %lld movements\n", qPrintable(bench.data.path),
                c.scalar("SELECT COUNT(*) FROM customers").toLongLong(),
                c.scalar("SELECT COUNT(*) FROM movements").toLongLong());

    // The window's tick would take a backup and an Excel copy of the whole file meanwhile.
    c.exec(
        "INSERT OR REPLACE INTO settings(key, value) VALUES('backup_mode', 'Kapalı'), "
        "('last_excel_backup', ?)",
        {now()});
    MainWindow window(service);
    window.show();
    window.navigate(1);
    QApplication::processEvents();
    auto* table = window.findChild<QTableView*>("customer_table");
    auto* search = window.findChild<QLineEdit*>("customer_search");
    auto* delay = window.findChild<QTimer*>("customer_search_delay");

    const double bare_list = best_ms(runs, [&] { service.customers(); });
    const double page = best_ms(runs, [&] {
        refresh_page(window);
        QApplication::processEvents();
    });
    ratio("customers page refresh (all rows)", page, "bare customers()", bare_list);
    std::printf("%-40s %9d rows\n", "", table->model()->rowCount());

    // What the kit's widget table costs for the same rows, beside the view the page uses.
    const Records customers = service.customers();
    const QList<TableRow> rows = widget_rows(customers, window);
    std::unique_ptr<QTableWidget> widget(zembra::table(
        {"Cari kod", "Ünvan", "Telefon", "Son işlem", "Borç", "Alacak", "Bakiye", "Durum"}));
    enable_sorting(widget.get(), 1);
    const double widget_fill = best_ms(runs, [&] { fill_table(widget.get(), rows, {4, 5, 6}); });
    std::unique_ptr<QTableView> view(keyed_table(
        {"Cari kod", "Ünvan", "Telefon", "Son işlem", "Borç", "Alacak", "Bakiye", "Durum"}));
    enable_sorting(view.get(), 1);
    const double view_fill = best_ms(runs, [&] { fill_table(view.get(), rows, {4, 5, 6}); });
    ratio("  fill: widget table (QTableWidget)", widget_fill, "bare customers()", bare_list);
    ratio("  fill: model view (page's table)", view_fill, "bare customers()", bare_list);

    delay->setInterval(0);
    const char* keys[] = {"1", "12", "123", ""};
    for (int i = 0; i < 4; ++i) {
        const double ms = keystroke_ms(*search, *delay, QString::fromLatin1(keys[i]));
        std::printf("search keystroke to \"%s\"%*s %9.1f ms   %d rows shown (target < 100 ms)\n",
                    keys[i], int(20 - std::strlen(keys[i])), "", ms, table->model()->rowCount());
    }

    // A busy account of five years, as a shop's best customer collects.
    const qint64 busiest = add_busy_customer(db);
    const qint64 count = c.scalar(
                              "SELECT COUNT(*) FROM movements WHERE deleted_at IS NULL AND "
                              "customer_id=?",
                              {busiest})
                             .toLongLong();
    // What the card reads: the customer, its movements and its totals.
    const double bare_card = best_ms(runs, [&] {
        service.customer(busiest);
        service.movements(busiest);
        service.customer_totals(busiest);
    });
    const double card = best_ms(runs, [&] {
        CustomerDetail detail(&window, service, busiest);
        detail.show();
        QApplication::processEvents();
    });
    std::printf("customer %lld with %lld movements:\n", busiest, count);
    ratio("open the customer card", card, "bare service reads", bare_card);
    CustomerDetail detail(&window, service, busiest);
    detail.show();
    QApplication::processEvents();
    ratio("  refresh of the open card", best_ms(runs, [&] { detail.refresh(); }),
          "bare service reads", bare_card);
    auto* movements = detail.findChild<QTableView*>("movement_table");
    std::printf("%-40s %9.1f ms\n", "  of which sizing the columns",
                best_ms(runs, [&] { movements->resizeColumnsToContents(); }));
    const qint64 quiet = c.scalar(
                              "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id "
                              "FROM movements) LIMIT 1")
                             .toLongLong();
    if (quiet != 0)
        std::printf("%-40s %9.1f ms\n", "  open a card without movements", best_ms(runs, [&] {
                        CustomerDetail empty(&window, service, quiet);
                        empty.show();
                        QApplication::processEvents();
                    }));
    return 0;
}
