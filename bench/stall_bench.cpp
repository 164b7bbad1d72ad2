// Drives the real main window through the first minutes of a working day on a large data file
// and prints, for each action, the longest stretch the window's thread spent without returning
// to its event loop, and the time until the page showed its figures.
//
//   stall_bench [--data FILE] [--customers N] [--movements N]
//
// Runs headless (offscreen) on a copy of the generated data file; automatic backups are turned
// off in the copy so that only the pages' own work is measured.

#include "bench/common.h"
#include "bench/stall_monitor.h"
#include "bench/window_bench.h"
#include "core/clock.h"
#include "core/service.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace zembra;
using namespace zembra::bench;

namespace {

constexpr int OVERVIEW = 0, CUSTOMERS = 1, COLLECTIONS = 2, REPORTS = 4;

// A page still computing shows its busy mark; none on show means every page has its figures.
bool settled(const QWidget* root) {
    if (!root) return true;
    for (const QWidget* mark : root->findChildren<QWidget*>(QStringLiteral("page_busy")))
        if (mark->isVisible()) return false;
    return true;
}

// Runs `action` from inside the event loop, as a click would, then keeps the loop running until
// nothing is busy any more and `quiet_ms` passed without a change. Prints the longest stall
// meanwhile (the action's own time apart, since a timer due meanwhile may stall more), and when
// the page was done.
void step(StallMonitor& monitor, const char* what, const std::function<void()>& action,
          const std::function<const QWidget*()>& root, int quiet_ms = 250) {
    QEventLoop loop;
    QElapsedTimer clock;
    bool acted = false;
    double action_ms = 0;
    qint64 done_at = -1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!acted) return;
        if (!settled(root())) {
            done_at = -1;
            return;
        }
        if (done_at < 0) done_at = clock.elapsed();
        if (clock.elapsed() - done_at >= quiet_ms) loop.quit();
    });
    monitor.start();
    clock.start();
    QTimer::singleShot(0, &loop, [&] {
        QElapsedTimer own;
        own.start();
        action();
        action_ms = static_cast<double>(own.nsecsElapsed()) / 1e6;
        acted = true;
    });
    poll.start();
    loop.exec();
    monitor.stop();
    // Padded as text: the Turkish letters take two bytes each.
    std::printf("%s longest stall %8.1f ms   (the action itself %8.1f ms)   shown after %8.1f ms\n",
                QString::fromUtf8(what).leftJustified(48).toUtf8().constData(),
                monitor.longest_ms(), action_ms, static_cast<double>(done_at));
}

}  // namespace

int main(int argc, char** argv) {
    WindowBench start(argc, argv);
    if (!start.copy.ready()) return 1;
    start.look_as_the_program();
    Connection& c = start.copy.db->connection();
    Service& service = *start.copy.service;
    std::printf("%s: %lld customers, %lld movements\n", qPrintable(start.options.data.path),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());
    c.exec(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES "
                          "('backup_mode', 'Kapalı'), ('last_excel_backup', ?)"),
           {now()});

    StallMonitor monitor;
    std::unique_ptr<MainWindow> window;
    const auto root = [&]() -> const QWidget* { return window.get(); };
    const auto show = [&](int page) { return [&window, page] { window->navigate(page); }; };

    step(
        monitor, "sign-in: the main window opens",
        [&] {
            window = std::make_unique<MainWindow>(service);
            window->show();
        },
        root);
    // The window's first tick comes 800 ms after it opened.
    step(
        monitor, "first tick after sign-in", [] {}, root, 1500);
    step(monitor, "Cariler, first show", show(CUSTOMERS), root);
    step(monitor, "Tahsilat Takip, first show", show(COLLECTIONS), root);
    step(monitor, "Raporlar, first show", show(REPORTS), root);
    step(monitor, "Genel Bakış, back after the other pages", show(OVERVIEW), root);
    step(monitor, "Cariler, shown again, nothing changed", show(CUSTOMERS), root);
    step(monitor, "Tahsilat Takip, shown again, nothing changed", show(COLLECTIONS), root);
    step(monitor, "Raporlar, shown again, nothing changed", show(REPORTS), root);
    step(monitor, "Genel Bakış, shown again, nothing changed", show(OVERVIEW), root);

    // One movement saved elsewhere: the pages compute again.
    const qint64 customer =
        c.scalar(QStringLiteral("SELECT customer_id FROM movements ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    service.save_movement(customer, KINDS[2], 100, now());
    step(monitor, "Cariler after one movement was saved", show(CUSTOMERS), root);
    step(monitor, "Genel Bakış after one movement was saved", show(OVERVIEW), root);
    return 0;
}
