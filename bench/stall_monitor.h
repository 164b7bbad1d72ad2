#pragma once

// The window thread's stalls: how long it went, at most, without coming back to its event
// loop, the time in which a key press or a repaint has to wait.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace zembra::bench {

// A timer due every millisecond can only fire when the loop runs: the longest gap between two
// of its firings is the longest stretch of work the thread did without a break.
class StallMonitor : public QObject {
  public:
    StallMonitor() {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(1);
        connect(&beat_, &QTimer::timeout, this, [this] { beat(); });
    }

    // Starts a new measurement; the time from here to the first firing counts too.
    void start() {
        longest_ns_ = 0;
        since_.start();
        beat_.start();
    }

    void stop() {
        beat();
        beat_.stop();
    }

    double longest_ms() const { return static_cast<double>(longest_ns_) / 1e6; }

  private:
    void beat() {
        longest_ns_ = std::max(longest_ns_, since_.nsecsElapsed());
        since_.restart();
    }

    QTimer beat_;
    QElapsedTimer since_;
    qint64 longest_ns_ = 0;
};

}  // namespace zembra::bench
