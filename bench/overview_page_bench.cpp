// Times the refresh of the overview and collections pages, each beside the bare service call
// beneath it, and the window's 30-second tick with nothing changed and with one movement changed.
//
//   overview_page_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless (offscreen) on a copy of the generated data file; automatic backups are turned
// off in the copy so that the tick times the page refresh and nothing else.

#include "bench/common.h"
#include "bench/timing.h"
#include "core/overview.h"
#include "core/service.h"
#include "ui/main_window/main_window.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QApplication>
#include <QComboBox>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace zembra;
using namespace zembra::bench;

namespace {

void line(const char* what, double ms, const char* beneath, double bare_ms) {
    std::printf("%-40s %9.1f ms   %-28s %9.1f ms (%.2fx)\n", what, ms, beneath, bare_ms,
                ms / bare_ms);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    install_fonts(application);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(QString::fromUtf8(STYLE));
    const BenchOptions bench = bench_options(application.arguments());
    const int runs = bench.runs;

    QTemporaryDir work;
    const QString copy = working_copy(bench.data.path, work.path());
    if (copy.isEmpty()) return 1;
    Database db(copy);
    Service service(db);
    service._sign_in(1);
    service.save_settings({{QStringLiteral("backup_mode"), QStringLiteral("Kapalı")},
                           {QStringLiteral("last_excel_backup"), now()}});
    std::printf(
        "%s: %lld customers, %lld movements\n", qPrintable(bench.data.path),
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(),
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());

    MainWindow window(service);
    window.show();
    QApplication::processEvents();

    // The overview: its one service call, and what the page did before (two scans).
    Overview overview;
    const double bare_overview = best_ms(runs, [&] { overview = service.overview(200); });
    const double separate = best_ms(runs, [&] {
        service.dashboard();
        service.blacklist_summary();
        service.collections(true);
    });
    window.navigate(0);
    const double overview_page = best_ms(runs, [&] { window.refresh(); });
    line("overview page refresh", overview_page, "overview()", bare_overview);
    line("  (the former separate calls)", separate, "overview()", bare_overview);
    std::printf("%-40s %zu collection rows shown, %lld more\n", "", overview.collections.size(),
                overview.more);

    // The collections page on its default filter and on the widest one.
    size_t items = 0;
    const double bare_collections =
        best_ms(runs, [&] { items = service.collections(true, true).size(); });
    window.navigate(2);
    auto* filter = window.findChild<QComboBox*>(QStringLiteral("collection_filter"));
    auto* list = window.findChild<QTableWidget*>(QStringLiteral("collections"));
    for (const QString& name : {QStringLiteral("Bugün"), QStringLiteral("Tüm planlanan")}) {
        filter->setCurrentText(name);
        const double page = best_ms(runs, [&] { window.refresh(); });
        const QByteArray what = QStringLiteral("collections page \"%1\" (%2 rows)")
                                    .arg(name)
                                    .arg(list->rowCount())
                                    .toUtf8();
        line(what.constData(), page, "collections(true, true)", bare_collections);
    }
    std::printf("%-40s %zu items in all\n", "", items);

    // The tick: nothing changed, then one movement saved before each tick.
    for (int page : {0, 2}) {
        window.navigate(page);
        const double idle = best_ms(runs, [&] { window.tick(); });
        const qint64 customer = db.connection()
                                    .scalar(QStringLiteral("SELECT customer_id FROM movements "
                                                           "ORDER BY id DESC LIMIT 1"))
                                    .toLongLong();
        const double changed = best_ms(runs, [&] {
            service.save_movement(customer, KINDS[2], 100, now());
            window.tick();
        });
        const double save =
            best_ms(runs, [&] { service.save_movement(customer, KINDS[2], 100, now()); });
        std::printf("tick on page %d, nothing changed      %9.3f ms\n", page, idle);
        line(
            page == 0 ? "tick on page 0, one movement saved" : "tick on page 2, one movement saved",
            changed - save, page == 0 ? "overview()" : "collections(true, true)",
            page == 0 ? bare_overview : bare_collections);
    }
    return 0;
}
