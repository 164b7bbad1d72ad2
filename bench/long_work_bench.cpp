// How long the window stops painting while a backup of a large data file runs. A timer of
// 10 ms stands for the window's painting; the figure is the longest time between two of its
// beats, beside the length of the backup itself:
//   - a manual backup taken on the window's thread (the whole backup is one freeze);
//   - the same backup through `with_progress` (a worker thread, the window waiting);
//   - the tick's automatic daily backup, run beside the window with its own connection.
//
//   long_work_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated when it does not exist and is never changed: the program works on
// a copy in a temporary folder.

#include "backup/backup.h"
#include "bench/common.h"
#include "core/database.h"
#include "core/service.h"
#include "ui/long_work.h"
#include "ui/main_window/background_backup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zembra;
using namespace zembra::bench;

namespace {

struct Freeze {
    double total_ms = 0;
    double longest_gap_ms = 0;
};

// Runs `work` while a 10 ms timer beats on this thread; `work` returns once it is done.
Freeze watch(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 at = clock.nsecsElapsed();
        longest = std::max(longest, at - last);
        last = at;
    });
    beat.start();
    work();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {static_cast<double>(end) / 1e6, static_cast<double>(longest) / 1e6};
}

void print(const char* what, const Freeze& freeze, double bare_ms) {
    std::printf(
        "%-44s %9.1f ms  longest freeze %9.1f ms (%.3f of the work; bare backup %.1f ms, "
        "%.2fx)\n",
        what, freeze.total_ms, freeze.longest_gap_ms, freeze.longest_gap_ms / freeze.total_ms,
        bare_ms, freeze.total_ms / bare_ms);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const BenchOptions options = bench_options(application.arguments());
    QTemporaryDir work;
    const QString copy = working_copy(options.data.path, work.path());
    if (copy.isEmpty()) return 1;

    Database db(copy);
    // A backup is checked like any other: its users need PIN hashes of the program's form.
    db.transaction([](Connection& c) {
        c.exec(QStringLiteral(
            "UPDATE users SET password='pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
            "869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa'"));
    });
    Service service(db);
    const qint64 admin =
        db.connection()
            .scalar(QStringLiteral("SELECT id FROM users WHERE role='admin' LIMIT 1"))
            .toLongLong();
    service._sign_in(admin);
    Backups backups(service);
    QWidget window;
    window.show();

    Freeze plain;
    Freeze progress;
    Freeze automatic;
    plain.longest_gap_ms = 1e18;
    progress.longest_gap_ms = 1e18;
    automatic.longest_gap_ms = 1e18;
    for (int run = 0; run < options.runs; ++run) {
        const Freeze a = watch([&] { backups.create(); });
        if (a.longest_gap_ms < plain.longest_gap_ms) plain = a;
        const Freeze b = watch([&] {
            with_progress(&window, QStringLiteral("Yedek alınıyor…"), [&] { backups.create(); });
        });
        if (b.longest_gap_ms < progress.longest_gap_ms) progress = b;
        service.save_settings({{QStringLiteral("backup_mode"), QStringLiteral("Her gün")},
                               {QStringLiteral("last_backup"), QString()}});
        const Freeze c = watch([&] {
            AutomaticBackupRun automatic_run(copy, admin, true, false);
            QEventLoop loop;
            QObject::connect(&automatic_run, &AutomaticBackupRun::finished, &loop,
                             &QEventLoop::quit);
            if (automatic_run.running()) loop.exec();
        });
        if (c.longest_gap_ms < automatic.longest_gap_ms) automatic = c;
    }
    print("manual backup on the window's thread", plain, plain.total_ms);
    print("manual backup through with_progress", progress, plain.total_ms);
    print("automatic daily backup beside the window", automatic, plain.total_ms);
    return 0;
}
