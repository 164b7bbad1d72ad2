#pragma once

// How the benchmarks of the windows start: output printed line by line (a long run shows where
// it is), the offscreen platform, the application, the command line and a signed-in working copy.

#include "bench/common.h"

#include <QApplication>

#include <cstdio>

namespace zembra::bench {

// Must come before the application: the platform is chosen when it is built.
struct OffscreenOutput {
    OffscreenOutput() {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

struct WindowBench : private OffscreenOutput {
    WindowBench(int& argc, char** argv)
        : application(argc, argv), options(bench_options(application.arguments())), copy(options) {}

    QApplication application;
    BenchOptions options;
    // Check `copy.ready()` before use.
    Workbench copy;
};

}  // namespace zembra::bench
