// Times a refused sign-in for a name that exists (wrong PIN) beside one for a name that does
// not. The two must cost the same, or the time of a refusal tells which names exist.
//
//   sign_in_bench [--runs N]
//
// Each refusal is timed by the wall clock and by the processor time of the thread, the latter
// undisturbed by other work on a busy machine; the lowest and the middle of N runs are shown.

#include "core/database.h"
#include "core/error.h"
#include "core/security.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace zembra;

namespace {

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;
};

void refuse(Service& service, const QString& name) {
    try {
        service.login(name, QStringLiteral("0000"));
    } catch (const UserError&) {
        return;
    }
    std::fprintf(stderr, "sign-in of %s was not refused\n", qPrintable(name));
    std::exit(1);
}

double lowest(std::vector<double> values) {
    return *std::min_element(values.begin(), values.end());
}

double middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 7;
    const QStringList arguments = application.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
        at > 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments[at + 1].toInt());

    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("cari.sqlite3")));
    Service service(db);
    (void)service.setup(QStringLiteral("yonetici"), QStringLiteral("1234"));

    Timing known;
    Timing unknown;
    for (int i = 0; i < runs; ++i) {
        for (auto& [timing, name] : {std::pair{&known, QStringLiteral("yonetici")},
                                     std::pair{&unknown, QStringLiteral("olmayan")}}) {
            QElapsedTimer wall;
            const double cpu_start = thread_cpu_ms();
            wall.start();
            refuse(service, name);
            timing->wall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
            timing->cpu.push_back(thread_cpu_ms() - cpu_start);
        }
        // The fifth failure would lock the account; a success clears the count.
        if (i % 3 == 2) service.login(QStringLiteral("yonetici"), QStringLiteral("1234"));
    }
    for (const auto& [what, timing] :
         {std::pair{"existing name, wrong PIN", &known}, std::pair{"unknown name", &unknown}})
        std::printf(
            "%-28s wall lowest %7.1f ms middle %7.1f ms   cpu lowest %7.1f ms middle %7.1f ms\n",
            what, lowest(timing->wall), middle(timing->wall), lowest(timing->cpu),
            middle(timing->cpu));
    std::printf("unknown / existing (cpu, middle): %.2f\n",
                middle(unknown.cpu) / middle(known.cpu));
    return 0;
}
