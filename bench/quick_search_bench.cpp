// Times the quick search (Ctrl+K) against a large data file: opening it, beside the service
// call that reads the cards and the bare SQL read of them, and each keystroke, beside the bare
// search of the index beneath it, so that every figure is a ratio.
//
//   quick_search_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless (QT_QPA_PLATFORM=offscreen); the program works on a copy of the data file.

#include "bench/common.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "core/service.h"
#include "ui/main_window/quick_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <sqlite3.h>

#include <cstdio>

using namespace zembra;
using namespace zembra::bench;

namespace {

// The cards of company 1 as plain SQL gives them, in title order, without any matching.
double bare_card_read(Connection& c, int runs) {
    return best_ms(runs, [&] {
        size_t bytes = 0;
        c.each_row(QStringLiteral("SELECT id, code, title, phone, phone2 FROM customers "
                                  "WHERE company_id=1 ORDER BY title COLLATE TR, id"),
                   {}, [&](sqlite3_stmt* row) {
                       for (int column = 1; column <= 4; ++column)
                           bytes += static_cast<size_t>(sqlite3_column_bytes(row, column));
                   });
        if (bytes == 0) std::printf("(no cards)\n");
    });
}

}  // namespace

int main(int argc, char** argv) {
    WindowBench start(argc, argv);
    if (!start.copy.ready()) return 1;
    const BenchOptions& bench = start.options;
    const int runs = bench.runs;
    Workbench& bench_copy = start.copy;
    Connection& c = bench_copy.db->connection();
    Service& service = *bench_copy.service;
    std::printf("%s: %lld customers, %lld movements\n", qPrintable(bench.data.path),
                c.scalar("SELECT COUNT(*) FROM customers").toLongLong(),
                c.scalar("SELECT COUNT(*) FROM movements").toLongLong());

    const double cards = bare_card_read(c, runs);
    std::printf("%-40s %9.2f ms\n", "bare read of the cards (SQL only)", cards);
    // The customer list's search, which also sums every customer's movements: why the quick
    // search has a call of its own.
    ratio("customers(\"müşteri 1999\") for reference",
          best_ms(1, [&] { service.customers(QStringLiteral("müşteri 1999")); }),
          "bare read of the cards", cards);

    const double bare_index = best_ms(runs, [&] { service.customer_index(); });
    ratio("service customer_index()", bare_index, "bare read of the cards", cards);
    ratio("open the quick search (Ctrl+K)",
          best_ms(runs,
                  [&] {
                      QuickSearch opened(nullptr, service);
                      opened.show();
                      QApplication::processEvents();
                  }),
          "bare customer_index()", bare_index);

    const CustomerIndex index = service.customer_index();
    QuickSearch dialog(nullptr, service);
    dialog.show();
    QApplication::processEvents();
    auto* text = dialog.findChild<QLineEdit*>(QStringLiteral("quick_search_text"));
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("quick_search_table"));

    // Each search text as the keystroke that completes it; "zzz" matches nothing, so the whole
    // file is read and matched.
    std::printf("each keystroke (target < 50 ms):\n");
    const char* searches[] = {"m",         "müşteri 1",   "musteri 1999", "cr-0199",
                              "0532 1000", "05321019999", "zzz"};
    for (const char* search : searches) {
        const QString typed = QString::fromUtf8(search);
        const double bare = best_ms(runs, [&] { index.find(typed, QuickSearch::LIMIT); });
        const double keystroke = best_ms(runs, [&] {
            // One keystroke: the text before it, then its last letter typed.
            {
                const QSignalBlocker quiet(text);
                text->setText(typed.chopped(1));
            }
            text->insert(typed.right(1));
            table->viewport()->repaint();
            QApplication::processEvents();
        });
        const QString label = QStringLiteral("keystroke to \"%1\" (%2 lines)")
                                  .arg(typed)
                                  .arg(table->model()->rowCount());
        ratio(qPrintable(label), keystroke, "bare CustomerIndex::find()", bare);
    }
    return 0;
}
