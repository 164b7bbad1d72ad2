#pragma once

// Peak heap of a piece of work, for benchmarks that report memory beside time. Measured in a
// fresh process, the figure is not blurred by what earlier work left allocated.

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zembra::bench {

// Anonymous resident memory (heap and stacks, not the mapped data file) in kB.
inline long anonymous_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The highest anonymous memory while `work` runs, above what was in use before, in MB.
inline double anonymous_growth_mb(const std::function<void()>& work) {
    const long before = anonymous_kb();
    std::atomic<bool> done = false;
    std::atomic<long> peak = before;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), anonymous_kb());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    work();
    done = true;
    sampler.join();
    return static_cast<double>(std::max(peak.load(), anonymous_kb()) - before) / 1024.0;
}

}  // namespace zembra::bench
