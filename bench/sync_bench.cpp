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

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>
#include <utility>
#include <optional>

using namespace zembra;
using namespace zembra::bench;

namespace {

// The processor time of the calling thread in milliseconds. On a machine busy with other work
// the wall-clock time mostly measures the wait for a processor; this does not.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double cpu_ms(const std::function<void()>& work) {
    const double start = thread_cpu_ms();
    work();
    return thread_cpu_ms() - start;
}

// Best processor times of `work` and of `bare`, run in turns so that a busy spell of the
// machine (shared caches, memory bandwidth) weighs on both alike.
std::pair<double, double> best_in_turns(int runs, const std::function<void()>& work,
                                        const std::function<void()>& bare) {
    double best = 1e300, best_bare = 1e300;
    for (int i = 0; i < runs; ++i) {
        best_bare = std::min(best_bare, cpu_ms(bare));
        best = std::min(best, cpu_ms(work));
    }
    return {best, best_bare};
}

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

    double naive = 1e300;
    for (int i = 0; i < runs; ++i) naive = std::min(naive, cpu_ms([&] { naive_company_read(c); }));
    double settle = 0;
    const auto bare = [&] { fastest_company_settle(c); };
    std::printf("%-34s naive bare = index-order read; fastest bare = table-order read, sort and "
                "set-off (run in turns with each measurement); all times are processor "
                "time of the thread\n", "");

    double built = 0;
    std::tie(built, settle) = best_in_turns(runs, [&] { service.emplace(db); }, bare);
    report("Service built (reminders in step)", built, naive, settle);
    double in_transaction = 0;
    std::tie(in_transaction, settle) = best_in_turns(
        runs, [&] { db.transaction([&](Connection& t) { service->_sync_due_reminders(t); }); },
        bare);
    report("_sync_due_reminders (in step)", in_transaction, naive, settle);

    // One reminder out of step: the comparison, then the write transaction that compares again.
    double one_change = 1e300;
    for (int i = 0; i < runs; ++i) one_change = std::min(one_change, cpu_ms([&] {
        c.exec(QStringLiteral("UPDATE reminders SET description='x' WHERE id=(SELECT MIN(id) "
                              "FROM reminders WHERE movement_id IS NOT NULL)"));
        service.emplace(db);
    }));
    report("Service built (one reminder off)", one_change, naive, settle);
    service->_sign_in(1);

    size_t items = 0;
    double collections = 0;
    std::tie(collections, settle) =
        best_in_turns(runs, [&] { items = service->collections(true).size(); }, bare);
    report("collections (include done)", collections, naive, settle);
    std::printf("%-34s %zu items\n", "", items);
    double dashboard = 0;
    std::tie(dashboard, settle) = best_in_turns(runs, [&] { service->dashboard(); }, bare);
    report("dashboard", dashboard, naive, settle);

    const double service_mb = growth_in_fresh_process(copy, "service");
    const double bare_mb = growth_in_fresh_process(copy, "bare");
    std::printf("%-34s peak heap, fresh process: building the service %.1f MB, bare set-off "
                "%.1f MB (%.2fx)\n",
                "", service_mb, bare_mb, service_mb / bare_mb);
    return 0;
}
