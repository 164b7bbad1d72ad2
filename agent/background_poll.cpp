/*
 * Each poll runs as an event on the worker's thread, and its result is queued back to the thread
 * of this object. `busy_` is read and written on that thread alone, so it needs no lock.
 */
#include "agent/background_poll.h"

#include <utility>

namespace zembra::agent {

BackgroundPoller::BackgroundPoller(std::unique_ptr<Poller> poller, QObject* parent)
    : QObject(parent), poller_(std::move(poller)), worker_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("reminder-poll"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

BackgroundPoller::~BackgroundPoller() {
    // The stop comes first, or `wait` could last as long as the poll's own wait for the database
    // lock.
    poller_->stop();
    thread_.quit();
    thread_.wait();
}

bool BackgroundPoller::start() {
    if (busy_) return false;
    busy_ = true;
    QMetaObject::invokeMethod(
        worker_.get(),
        [this] {
            std::optional<Announcement> found = poller_->poll();
            // Queued to this object's thread; dropped unseen when it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, found = std::move(found)] {
                    // Cleared before the signal, so that a slot may start the next poll.
                    busy_ = false;
                    emit finished(found);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace zembra::agent
