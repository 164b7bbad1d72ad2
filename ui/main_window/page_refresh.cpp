/*
 * Recomputes a page's figures in place or on a worker thread and decides whether a finished result
 * may still be shown. A request passes holds() and begin(), which gives it a generation number;
 * its result ends in end(), where an outdated number or company drops it, or goes on to
 * mark_shown(). The window's thread and a worker share a WorkerLink, whose mutex guards the handle
 * and the cancelled flag.
 */
#include "ui/main_window/page_refresh.h"

#include "core/log.h"
#include "core/service.h"

#include <QFileInfo>
#include <QLabel>

#include <sqlite3.h>

namespace zembra {

// Interrupting under the lock keeps the worker from closing the handle meanwhile. Before a handle
// is registered only the flag is set, and the Reading constructor then refuses.
void WorkerLink::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (handle_) sqlite3_interrupt(handle_);
}

WorkerLink::Reading::Reading(WorkerLink& link, const QString& path)
    : link_(link), handle_(open_sqlite(path, SQLITE_OPEN_READONLY)), connection_(handle_.get()) {
    // The file is opened before the lock is taken, so cancel() never waits for the opening.
    const std::lock_guard lock(link_.mutex_);
    if (link_.cancelled_) throw UserError(QStringLiteral("Sayfa güncellemesi durduruldu."));
    link_.handle_ = handle_.get();
}

// The handle is let go of before it closes: an interrupt never reaches a closed connection.
WorkerLink::Reading::~Reading() {
    const std::lock_guard lock(link_.mutex_);
    link_.handle_ = nullptr;
}

PageRefreshBase::PageRefreshBase(Service& service, QWidget* parent)
    : QObject(parent),
      s_(service),
      busy_mark_(new QLabel(QStringLiteral("Güncelleniyor…"), parent)) {
    busy_mark_->setObjectName(QStringLiteral("page_busy"));
    busy_mark_->setTextFormat(Qt::PlainText);
    busy_mark_->setAccessibleName(QStringLiteral("Sayfa güncelleniyor"));
    busy_mark_->setVisible(false);
}

PageRefreshBase::~PageRefreshBase() {
    // A result still on its way has nowhere to go.
    cancel_workers();
    // Erasing a jthread joins it, so the workers end while the object they post their results to
    // still exists.
    workers_.clear();
}

void PageRefreshBase::cancel_workers() {
    for (auto& [generation, worker] : workers_) worker.link->cancel();
}

void PageRefreshBase::forget() {
    freshness_.forget();
}

bool PageRefreshBase::holds(const QString& key) {
    const std::optional<qint64> company = s_.company_id();
    if (pending_ && pending_->key == key && pending_->company == company &&
        pending_->stamp == Freshness::stamp(s_))
        return true;
    if (shown_key_ != key || !freshness_.current(s_)) return false;
    // Back to what is on show before another choice's figures came: they are not wanted.
    if (pending_) {
        // With A on show and B pending as 5, going back to A makes the number 6, so B's late
        // result fails in end().
        ++generation_;
        pending_.reset();
        busy_mark_->setVisible(false);
        cancel_workers();
    }
    return true;
}

PageRefreshBase::Request PageRefreshBase::begin(const QString& key) {
    // Whatever still runs was asked for before: its result would be dropped.
    cancel_workers();
    ++computations_;
    // The stamp is taken before the computation: a change committed meanwhile leaves the result
    // marked with the older state.
    pending_ = Request{key, Freshness::stamp(s_), s_.company_id(), ++generation_};
    busy_mark_->setVisible(!in_place());
    return *pending_;
}

bool PageRefreshBase::in_place() const {
    return QFileInfo(s_.db().path()).size() <= in_place_bytes_;
}

Connection& PageRefreshBase::window_connection() {
    return s_.db().connection();
}

QString PageRefreshBase::data_path() const {
    return s_.db().path();
}

bool PageRefreshBase::end(const Request& request) {
    // The pending request and busy mark belong to the newer request here and stay untouched.
    if (request.generation != generation_) {
        emit dropped();
        return false;
    }
    pending_.reset();
    busy_mark_->setVisible(false);
    if (request.company == s_.company_id()) return true;
    emit dropped();
    return false;
}

void PageRefreshBase::mark_shown(const Request& request, const QDateTime& valid_until) {
    shown_key_ = request.key;
    freshness_.mark(s_, request.stamp, valid_until);
    emit shown();
}

void PageRefreshBase::fail(const Request& request, const QString& message) {
    if (!end(request)) return;
    freshness_.forget();
    // An empty message comes from a failure in place, which the caller receives as an exception.
    if (message.isEmpty()) return;
    log::warning(QStringLiteral("Page refresh failed: ") + message);
    emit failed(message);
}

void PageRefreshBase::start_worker(quint64 generation, std::function<void(WorkerLink&)> work) {
    auto link = std::make_shared<WorkerLink>();
    workers_.emplace(generation,
                     Worker{link, std::jthread([link, work = std::move(work)] { work(*link); })});
}

void PageRefreshBase::join_worker(quint64 generation) {
    // This waits for the thread, so it must run on the window's thread; the worker posts that call
    // as its last step.
    workers_.erase(generation);
}

}  // namespace zembra
