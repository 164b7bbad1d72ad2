#pragma once

// How the benchmarks of the windows start: output printed line by line (a long run shows where
// it is), the offscreen platform, the application, the command line and a signed-in working copy.

#include "bench/common.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/page_refresh.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QApplication>
#include <QStyleFactory>
#include <QThread>

#include <cstdio>
#include <functional>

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

    // The program's fonts, style and style sheet, so that what is painted is what a user sees.
    void look_as_the_program() {
        install_fonts(application);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        application.setStyleSheet(QString::fromUtf8(STYLE));
    }

    QApplication application;
    BenchOptions options;
    // Check `copy.ready()` before use.
    Workbench copy;
};

// Whether some page of the window is still computing its figures.
inline bool pages_busy(const QWidget& window) {
    for (const PageRefreshBase* refresh : window.findChildren<PageRefreshBase*>())
        if (refresh->busy()) return true;
    return false;
}

// `refresh` computes the figures of the pages under `root` again, as after a change of the data
// file; the call returns once they are on the pages.
inline void recompute(QWidget& root, const std::function<void()>& refresh) {
    for (PageRefreshBase* page : root.findChildren<PageRefreshBase*>()) page->forget();
    refresh();
    while (pages_busy(root)) {
        QThread::msleep(1);
        QApplication::processEvents();
    }
}

// The page on show computes its figures again.
inline void refresh_page(MainWindow& window) {
    recompute(window, [&window] { window.refresh(); });
}

}  // namespace zembra::bench
