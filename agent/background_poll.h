#pragma once

// Runs the polls on a thread of their own, one at a time, so that a poll waiting out the main
// program's write lock never holds up the tray menu or a pop-up. Results come back on the
// thread that made this object.

#include "agent/poll.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

namespace zembra::agent {

class BackgroundPoller : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundPoller(std::unique_ptr<Poller> poller, QObject* parent = nullptr);
    // Stops a poll that waits for the lock, and waits for it to end.
    ~BackgroundPoller() override;
    BackgroundPoller(const BackgroundPoller&) = delete;
    BackgroundPoller& operator=(const BackgroundPoller&) = delete;

    // Starts a poll; false, and nothing started, while the last one is still under way.
    bool start();
    bool busy() const { return busy_; }

  signals:
    void finished(const std::optional<zembra::agent::Announcement>& found);

  private:
    std::unique_ptr<Poller> poller_;
    QThread thread_;
    // Lives on `thread_`: the polls run as its events.
    std::unique_ptr<QObject> worker_;
    bool busy_ = false;
};

}  // namespace zembra::agent
