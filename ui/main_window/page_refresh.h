#pragma once

#include "core/database.h"
#include "core/error.h"
#include "ui/main_window/freshness.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

class QLabel;

namespace zembra {

class Service;

// The link between the window and one worker's connection: the window interrupts a
// computation whose result nobody wants any more, so that it stops taking the processor from
// the one that matters.
class WorkerLink {
  public:
    void cancel();
    // The worker's read-only connection on `path`; refused when cancelled before it opened.
    class Reading {
      public:
        Reading(WorkerLink& link, const QString& path);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        Connection& connection() { return connection_; }

      private:
        WorkerLink& link_;
        SqliteHandle handle_;
        Connection connection_;
    };

  private:
    std::mutex mutex_;
    sqlite3* handle_ = nullptr;
    bool cancelled_ = false;
};

// How a page brings its figures up to date without holding the window. What the page showed
// last stays while the data file, the company and the page's own choice (its filter, its
// period) are unchanged; otherwise the figures are computed again, on a worker thread with a
// read-only connection of its own on a large file (WAL mode: it sees the last commit), while
// the page keeps its content and shows its busy mark. A result that a newer request or a
// company switch overtook is dropped.
class PageRefreshBase : public QObject {
    Q_OBJECT
  public:
    // Up to this size the file is read in place: its figures take milliseconds, and the page
    // never flickers through its busy mark.
    static constexpr qint64 IN_PLACE_BYTES = 2 * 1024 * 1024;

    // `parent` is the page: the busy mark is its child, to be placed by the page.
    PageRefreshBase(Service& service, QWidget* parent);
    // Waits for computations still running: they use nothing of the window.
    ~PageRefreshBase() override;

    // "Güncelleniyor…", on show while a computation runs.
    QLabel* busy_mark() const { return busy_mark_; }
    bool busy() const { return pending_.has_value(); }
    // The computations begun, in place or on a worker.
    quint64 computations() const { return computations_; }
    // Files above this size are read on a worker thread.
    void set_in_place_bytes(qint64 bytes) { in_place_bytes_ = bytes; }
    // The next request computes again, whatever the stamp says.
    void forget();

  signals:
    // A computed result was put on the page.
    void shown();
    // A computation on a worker failed; the page keeps what it showed.
    void failed(const QString& message);
    // A result came after a newer request or a company switch and was not shown.
    void dropped();

  protected:
    // What a computation was asked for, and the file's state and company when it began.
    struct Request {
        QString key;
        DataStamp stamp;
        std::optional<qint64> company;
        quint64 generation = 0;
    };

    // Whether the page shows, or is already computing, what `key` asks for.
    bool holds(const QString& key);
    Request begin(const QString& key);
    bool in_place() const;
    Connection& window_connection();
    QString data_path() const;
    // Ends the request; true when its result is still the one to show.
    bool end(const Request& request);
    void mark_shown(const Request& request, const QDateTime& valid_until);
    void fail(const Request& request, const QString& message);
    void start_worker(quint64 generation, std::function<void(WorkerLink&)> work);
    void join_worker(quint64 generation);
    // Interrupts every computation still running.
    void cancel_workers();

  private:
    Service& s_;
    QLabel* busy_mark_ = nullptr;
    qint64 in_place_bytes_ = IN_PLACE_BYTES;
    quint64 generation_ = 0;
    quint64 computations_ = 0;
    std::optional<Request> pending_;
    QString shown_key_;
    Freshness freshness_;
    struct Worker {
        std::shared_ptr<WorkerLink> link;
        std::jthread thread;
    };
    std::map<quint64, Worker> workers_;
};

// The refresh of a page whose figures are a `Result`: `compute` makes one from a connection
// (and nothing of the window, since it may run on a worker thread), `show` puts one on the page
// on the window's thread and says until when it holds (time alone may change it after).
template <typename Result>
class PageRefresh : public PageRefreshBase {
  public:
    using Compute = std::function<Result(Connection&)>;
    using Show = std::function<QDateTime(Result&)>;

    PageRefresh(Service& service, Show show, QWidget* parent)
        : PageRefreshBase(service, parent), show_(std::move(show)) {}

    // Brings the page up to date for `key`; a failure in place reaches the caller.
    void request(const QString& key, Compute compute) {
        if (holds(key)) return;
        const Request request = begin(key);
        if (in_place()) {
            std::optional<Result> result;
            try {
                result = compute(window_connection());
            } catch (...) {
                fail(request, QString());
                throw;
            }
            arrive(request, *result);
            return;
        }
        start_worker(request.generation, [this, request, compute = std::move(compute),
                                          path = data_path()](WorkerLink& link) {
            auto result = std::make_shared<std::optional<Result>>();
            QString failure;
            try {
                WorkerLink::Reading reading(link, path);
                *result = compute(reading.connection());
            } catch (const std::exception& error) {
                failure = failure_message(error);
            } catch (...) {
                failure = QStringLiteral("Sayfa güncellenemedi.");
            }
            QMetaObject::invokeMethod(
                this,
                [this, request, result, failure] {
                    join_worker(request.generation);
                    if (*result)
                        arrive(request, **result);
                    else
                        fail(request, failure);
                },
                Qt::QueuedConnection);
        });
    }

  private:
    void arrive(const Request& request, Result& result) {
        if (!end(request)) return;
        mark_shown(request, show_(result));
    }

    Show show_;
};

}  // namespace zembra
