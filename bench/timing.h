#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace zembra::bench {

// Best of `runs` timings in milliseconds; the best run is the one least disturbed by the rest
// of the machine.
inline double best_ms(int runs, const std::function<void()>& work) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// One timing beside the bare call or query beneath it.
inline void ratio(const char* what, double ms, const char* bare_what, double bare_ms) {
    std::printf("%-40s %9.2f ms   %-28s %9.2f ms   (%.2fx)\n", what, ms, bare_what, bare_ms,
                ms / bare_ms);
}

inline void report(const char* what, double ms, double naive_ms, double fastest_ms) {
    std::printf("%-34s %10.1f ms   naive bare %10.1f ms (%.2fx)   fastest bare %10.1f ms (%.2fx)\n",
                what, ms, naive_ms, ms / naive_ms, fastest_ms, ms / fastest_ms);
}

}  // namespace zembra::bench
