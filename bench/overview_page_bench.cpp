// Times the refresh of the overview and collections pages, each beside the bare service call
// beneath it, and the window's 30-second tick with nothing changed and with one movement changed.
//
//   overview_page_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless (offscreen) on a copy of the generated data file; automatic backups are turned
// off in the copy so that the tick times the page refresh and nothing else.

#include "bench/common.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "core/clock.h"
#include "core/overview.h"
#include "core/service.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using namespace zembra;
using namespace zembra::bench;

int main(int argc, char** argv) {
    WindowBench start(argc, argv);
    start.look_as_the_program();
    const BenchOptions& bench = start.options;
    const int runs = bench.runs;

    Workbench& bench_copy = start.copy;
    if (!bench_copy.ready()) return 1;
    Database& db = *bench_copy.db;
    Service& service = *bench_copy.service;
    // No automatic backup of the copy: the tick is timed for its page refresh.
    db.connection().exec(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES "
                                        "('backup_mode', 'Kapalı'), ('last_excel_backup', ?)"),
                         {now()});
    std::printf(
        "%s: %lld customers, %lld movements\n", qPrintable(bench.data.path),
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(),
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());

    MainWindow window(service);
    window.show();
    QApplication::processEvents();

    // The overview: its one service call, and what the page did before (two scans).
    Overview overview;
    const double bare_overview = best_ms(runs, [&] { overview = service.overview(); });
    const double separate = best_ms(runs, [&] {
        service.dashboard();
        service.blacklist_summary();
        service.collections(true);
    });
    window.navigate(0);
    const double overview_page = best_ms(runs, [&] { refresh_page(window); });
    ratio("overview page refresh", overview_page, "overview()", bare_overview);
    ratio("  (the former separate calls)", separate, "overview()", bare_overview);
    std::printf("%-40s %zu attention rows shown\n", "", overview.attention.size());

    // The collections page on its default filter and on the widest one.
    size_t items = 0;
    const double bare_collections =
        best_ms(runs, [&] { items = service.collections(true, true).size(); });
    window.navigate(2);
    auto* filter = window.findChild<QComboBox*>(QStringLiteral("collection_filter"));
    auto* list = window.findChild<QTableView*>(QStringLiteral("collections"));
    for (const QString& name : {QStringLiteral("Bugün"), QStringLiteral("Tüm planlanan")}) {
        filter->setCurrentText(name);
        const double page = best_ms(runs, [&] { refresh_page(window); });
        const QByteArray what = QStringLiteral("collections page \"%1\" (%2 rows)")
                                    .arg(name)
                                    .arg(list->model()->rowCount())
                                    .toUtf8();
        ratio(what.constData(), page, "collections(true, true)", bare_collections);
    }
    std::printf("%-40s %zu items in all\n", "", items);

    // The tick: nothing changed, then one movement saved before each tick. The overview's tick
    // reads on a worker thread: what counts is how long the window's thread is held at a time.
    const qint64 customer = db.connection()
                                .scalar(QStringLiteral("SELECT customer_id FROM movements "
                                                       "ORDER BY id DESC LIMIT 1"))
                                .toLongLong();
    const auto save = [&] { service.save_movement(customer, KINDS[2], 100, now()); };
    QLabel* first_figure = nullptr;
    for (QLabel* candidate : window.findChildren<QLabel*>())
        if (!first_figure && candidate->objectName() == u"metric") first_figure = candidate;

    // Saves a movement, ticks, and waits until the page shows the new result; gives the time
    // until then and the longest single hold of the window's thread on the way.
    const auto changed_tick = [&](const std::function<void()>& mark,
                                  const std::function<bool()>& marked) {
        double held = 0, until_shown = std::numeric_limits<double>::max();
        for (int run = 0; run < runs; ++run) {
            save();
            mark();
            QElapsedTimer all, step;
            all.start();
            step.start();
            window.tick();
            held = std::max(held, step.nsecsElapsed() / 1e6);
            while (marked()) {
                QThread::msleep(1);
                step.restart();
                QApplication::processEvents();
                held = std::max(held, step.nsecsElapsed() / 1e6);
            }
            until_shown = std::min(until_shown, all.nsecsElapsed() / 1e6);
        }
        return std::pair{until_shown, held};
    };

    window.navigate(0);
    std::printf("%-40s %9.3f ms\n", "tick on page 0, nothing changed",
                best_ms(runs, [&] { window.tick(); }));
    const auto [overview_shown, overview_held] =
        changed_tick([&] { first_figure->setText(QStringLiteral("x")); },
                     [&] { return first_figure->text() == u"x"; });
    ratio("tick on page 0, one movement saved", overview_shown, "overview()", bare_overview);
    std::printf("%-40s %9.1f ms   longest hold of the window's thread\n", "", overview_held);

    window.navigate(2);
    std::printf("%-40s %9.3f ms\n", "tick on page 2, nothing changed",
                best_ms(runs, [&] { window.tick(); }));
    // The list is a model/view list: it shows the new result once its model was reset.
    int refills = 0;
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++refills; });
    int refills_before = 0;
    const auto [list_shown, list_held] =
        changed_tick([&] { refills_before = refills; }, [&] { return refills == refills_before; });
    ratio("tick on page 2, one movement saved", list_shown, "collections(true, true)",
          bare_collections);
    std::printf("%-40s %9.1f ms   longest hold of the window's thread\n", "", list_held);
    return 0;
}
