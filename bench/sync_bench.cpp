// Times what signing in costs on a large data file, the synchronisation of the automatic
// due-date reminders that building the service runs, and the collection list and overview
// figures that the main window computes, each beside the bare read of the same movements in
// table order with an in-memory sort and set-off, so that every figure is a ratio. The peak
// heap of building the service is measured in a fresh process beside that of the bare set-off.
//
//   sync_bench [--data FILE] [--customers N] [--movements N] [--runs N] [--profile usual|open]
//
// The data file is generated when it does not exist and is never changed: the program works on
// a copy. The profile "open" has many open dated debits and a file of its own.

#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/database.h"
#include "core/due_reminders.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace zembra;
using namespace zembra::bench;

namespace {

// The heap that `what` ("service" or "bare") takes on the file, in a fresh process.
double growth_in_fresh_process(const QString& path, const char* what) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), QString::fromLatin1(what), path});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toDouble();
}

int measure_memory(const QString& what, const QString& path) {
    Database db(path);
    std::optional<Service> service;
    const double growth = anonymous_growth_mb([&] {
        if (what == u"service")
            service.emplace(db);
        else
            fastest_company_settle(db.connection());
    });
    std::printf("%.1f\n", growth);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 4 && args[1] == u"--memory") return measure_memory(args[2], args[3]);
    const BenchOptions bench = bench_options(args);
    const int runs = bench.runs;

    QTemporaryDir work;
    const QString copy = working_copy(bench.data.path, work.path());
    if (copy.isEmpty()) return 1;
    Database db(copy);
    Connection& c = db.connection();
    std::optional<Service> service(std::in_place, db);
    service->_sign_in(1);
    const qint64 dated = c.scalar(QStringLiteral("SELECT COUNT(*) FROM reminders "
                                                 "WHERE movement_id IS NOT NULL"))
                             .toLongLong();
    std::printf("copy of %s: %lld movements, %lld automatic reminders, %zu open dated debits\n",
                qPrintable(bench.data.path),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong(), dated,
                fastest_company_settle(c));

    const double naive = best_ms(runs, [&] { naive_company_read(c); });
    const double settle = best_ms(runs, [&] { fastest_company_settle(c); });
    std::printf("%-34s naive bare = index-order read; fastest bare = table-order read, sort and "
                "set-off\n", "");

    const double built = best_ms(runs, [&] { service.emplace(db); });
    report("Service built (reminders in step)", built, naive, settle);
    const double compared = best_ms(runs, [&] { due_reminders::out_of_step(c, 1); });
    report("  the comparison alone", compared, naive, settle);
    const double in_transaction =
        best_ms(runs, [&] { db.transaction([&](Connection& t) { service->_sync_due_reminders(t); }); });
    report("_sync_due_reminders (in step)", in_transaction, naive, settle);

    // One reminder out of step: the comparison, then the write transaction that compares again.
    const double one_change = best_ms(runs, [&] {
        c.exec(QStringLiteral("UPDATE reminders SET description='x' WHERE id=(SELECT MIN(id) "
                              "FROM reminders WHERE movement_id IS NOT NULL)"));
        service.emplace(db);
    });
    report("Service built (one reminder off)", one_change, naive, settle);
    service->_sign_in(1);

    size_t items = 0;
    const double collections = best_ms(runs, [&] { items = service->collections(true).size(); });
    report("collections (include done)", collections, naive, settle);
    std::printf("%-34s %zu items\n", "", items);
    const double dashboard = best_ms(runs, [&] { service->dashboard(); });
    report("dashboard", dashboard, naive, settle);

    const double service_mb = growth_in_fresh_process(copy, "service");
    const double bare_mb = growth_in_fresh_process(copy, "bare");
    std::printf("%-34s peak heap, fresh process: building the service %.1f MB, bare set-off "
                "%.1f MB (%.2fx)\n",
                "", service_mb, bare_mb, service_mb / bare_mb);
    return 0;
}
