// Times the tray agent's poll on a data file with 42000 due reminders, each beside the bare
// read of the due reminders beneath it, so that every figure is a ratio: the first poll (read,
// look each key up, claim them all in one transaction), a later poll with nothing new (the
// target: the read and nothing more), the first poll of a restarted agent (every key already
// claimed), and a poll while the main program runs.
//
//   agent_poll_bench [--data FILE] [--customers N] [--movements N] [--runs N] [--due N]
//
// Works on a copy of the data file, to which it adds open reminders until N (42000) are due.
// Beside the times: the bytes a poll reads through system calls (Linux), and whether a poll
// with nothing new leaves the -wal and -shm files where they were.

#include "agent/poll.h"
#include "bench/common.h"
#include "bench/timing.h"
#include "core/clock.h"
#include "core/database.h"
#include "notify/reminder_notify.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

using namespace zembra;
using namespace zembra::bench;

namespace {

// Each timing beside the bare read and beside the shared module's read of the same rows.
struct Baseline {
    double bare_ms;
    double service_ms;
};

void ratio(const char* what, double ms, const Baseline& base) {
    std::printf("%-38s %8.1f ms   bare read %7.1f ms (%5.2fx)   due_reminders %7.1f ms (%5.2fx)\n",
                what, ms, base.bare_ms, ms / base.bare_ms, base.service_ms, ms / base.service_ms);
}

// Bytes this process has read through system calls so far; -1 where the system does not tell.
qint64 bytes_read() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Bytes read by `runs` calls of `work`, per call; the reading of the counter itself subtracted.
template <class Work>
qint64 bytes_per_call(int runs, Work&& work) {
    const qint64 idle_start = bytes_read();
    const qint64 counter = bytes_read() - idle_start;
    const qint64 start = bytes_read();
    for (int i = 0; i < runs; ++i) work();
    return (bytes_read() - start - counter) / runs;
}

QString stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The rows the poll reads, stepped through by plain SQL on a short-lived connection.
size_t bare_due_read(const QString& path, const QString& now) {
    const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE);
    size_t rows = 0;
    {
        Connection c(handle.get());
        c.each_row(QStringLiteral("SELECT id, title, notify_at FROM reminders WHERE done=0 AND "
                                  "deleted_at IS NULL AND notify_at <= ? ORDER BY notify_at, id"),
                   {now}, [&](sqlite3_stmt*) { ++rows; });
    }
    return rows;
}

// The shared module's read of the same rows, as records.
size_t service_due_read(const QString& path, const QString& now) {
    const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE);
    Connection c(handle.get());
    const size_t rows = notify::due_reminders(c, now).size();
    c.clear_cache();
    return rows;
}

// Adds open manual reminders due in the past until `wanted` are due.
qint64 add_due_reminders(const QString& path, qint64 wanted) {
    Database db(path);
    const QString now = stamp(QDateTime::currentDateTime());
    const qint64 due = db.connection()
                           .scalar(QStringLiteral("SELECT COUNT(*) FROM reminders WHERE done=0 AND "
                                                  "deleted_at IS NULL AND notify_at <= ?"),
                                   {now})
                           .toLongLong();
    const qint64 missing = std::max<qint64>(0, wanted - due);
    db.transaction([&](Connection& c) {
        const qint64 user = c.scalar(QStringLiteral("SELECT MIN(id) FROM users")).toLongLong();
        const qint64 customers =
            c.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();
        const QDateTime start = QDateTime::currentDateTime().addDays(-30);
        for (qint64 i = 0; i < missing; ++i) {
            const QString at = stamp(start.addSecs(i * 37));
            c.exec(QStringLiteral("INSERT INTO reminders(customer_id, title, event_at, notify_at, "
                                  "user_id, created_at) VALUES(?, ?, ?, ?, ?, ?)"),
                   {1 + i % customers, QStringLiteral("Ara %1").arg(i), at, at, user, at});
        }
    });
    return due + missing;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    qint64 wanted = 42000;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--due"));
        at >= 0 && at + 1 < arguments.size()) {
        wanted = arguments[at + 1].toLongLong();
        arguments.remove(at, 2);
    }
    const BenchOptions options = bench_options(arguments);
    QTemporaryDir work;
    const QString path = working_copy(options.data.path, work.path());
    if (path.isEmpty()) return 1;
    const qint64 due = add_due_reminders(path, wanted);
    std::printf("%lld due reminders\n", due);

    const QString now = stamp(QDateTime::currentDateTime().addSecs(5));
    const double bare = best_ms(options.runs, [&] { bare_due_read(path, now); });
    const double service = best_ms(options.runs, [&] { service_due_read(path, now); });
    const Baseline base{bare, service};
    ratio("due_reminders (records)", service, base);

    bool main_running = false;
    agent::Poller poller(path, [&] { return main_running; });
    size_t announced = 0;
    const double first = best_ms(1, [&] {
        if (const auto found = poller.poll()) announced = found->reminders.size();
    });
    std::printf("first poll announced %zu\n", announced);
    ratio("first poll (look, claim all, commit)", first, base);

    const double later = best_ms(options.runs, [&] {
        if (poller.poll()) std::printf("unexpected announcement\n");
    });
    ratio("later poll, nothing new", later, base);
    std::printf("%-38s %8lld bytes read per poll; bare read of the due rows %lld bytes\n",
                "later poll, nothing new", qlonglong(bytes_per_call(10, [&] { poller.poll(); })),
                qlonglong(bytes_per_call(3, [&] { bare_due_read(path, now); })));
    {
        // Every -wal or -shm file made and removed shows as a change of the folder.
        QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
        int changes = 0;
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] { ++changes; });
        const int polls = 20;
        for (int i = 0; i < polls; ++i) {
            poller.poll();
            QThread::msleep(20);
            QCoreApplication::processEvents();
        }
        std::printf("%-38s %d folder changes seen in %d polls\n", "later poll, nothing new",
                    changes, polls);
    }

    const double restarted = best_ms(1, [&] {
        agent::Poller fresh(path, [] { return false; });
        if (fresh.poll()) std::printf("unexpected announcement\n");
    });
    ratio("first poll of a restarted agent", restarted, base);

    main_running = true;
    agent::Poller beside_main(path, [&] { return main_running; });
    const double silent = best_ms(options.runs, [&] { beside_main.poll(); });
    ratio("poll while the main program runs", silent, base);
    std::printf("%-38s %8lld bytes read per poll\n", "poll while the main program runs",
                qlonglong(bytes_per_call(10, [&] { beside_main.poll(); })));

    // How long the first poll keeps the main program from writing: its claim transaction alone,
    // on the same keys once more, beside plain inserts of the same rows in one transaction.
    const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE);
    Connection c(handle.get());
    std::vector<notify::Occurrence> occurrences;
    for (const Record& row : notify::due_reminders(c, now))
        occurrences.push_back({notify::dedupe_key(row.integer("id"), row.text("notify_at")),
                               row.integer("id"), row.text("notify_at"), true});
    auto clear = [&] { c.exec(QStringLiteral("DELETE FROM reminder_notifications")); };
    clear();
    const double plain = best_ms(1, [&] {
        c.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const notify::Occurrence& o : occurrences)
            c.exec(QStringLiteral("INSERT INTO reminder_notifications(dedupe_key, kind, ref_id, "
                                  "due_at, claimed_by, claimed_at, missed) "
                                  "VALUES(?, 'reminder', ?, ?, 'agent', ?, 1)"),
                   {o.key, o.ref_id, o.due_at, now});
        c.exec(QStringLiteral("COMMIT"));
    });
    clear();
    const double claim = best_ms(1, [&] {
        notify::claim_all(c, occurrences, notify::REMINDER_KIND, notify::CLAIMED_BY_AGENT);
    });
    std::printf("%-38s %8.1f ms   plain inserts %7.1f ms (%5.2fx)\n",
                "claim transaction (write lock held)", claim, plain, claim / plain);
    c.clear_cache();
    return 0;
}
