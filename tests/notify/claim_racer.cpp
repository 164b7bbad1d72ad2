// claim_racer DATA_FILE CLAIMER GO_FILE ROUNDS FIRST_DUE
//
// Waits for GO_FILE, which holds the start time in milliseconds since the epoch, then polls the
// data file ROUNDS times, one poll every ROUND_MS from the start so that two racers poll
// together, each with a short-lived connection and the clock one minute later each round from
// FIRST_DUE. As the main program does, "app" claims only what it does not see claimed, one key
// at a time, and "app-batch" the same keys all in one transaction; as the agent does, "agent"
// claims every due occurrence. Prints each key it won, one a line. Any failure goes to stderr
// with exit code 2.

#include "core/database.h"
#include "core/error.h"
#include "notify/reminder_notify.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace zembra;

namespace {

constexpr qint64 ROUND_MS = 40;

// The start time written into the go file.
qint64 wait_for(const QString& go_file) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QFile file(go_file);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 start = file.readAll().trimmed().toLongLong(&ok);
            if (ok) return start;
        }
        if (waited.elapsed() > 30000) throw std::runtime_error("no start signal");
        QThread::msleep(1);
    }
}

void sleep_until(qint64 epoch_ms) {
    const qint64 left = epoch_ms - QDateTime::currentMSecsSinceEpoch();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
}

void poll(const QString& path, const QString& claimer, const QString& current_time) {
    const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE);
    Connection connection(handle.get());
    if (claimer == u"app-batch") {
        std::vector<notify::Occurrence> fresh;
        for (const Record& due : notify::due_reminders(connection, current_time)) {
            const QString key = notify::dedupe_key(due.integer(QStringLiteral("id")),
                                                   due.text(QStringLiteral("notify_at")));
            if (!notify::already_claimed(connection, key))
                fresh.push_back({key, due.integer(QStringLiteral("id")),
                                 due.text(QStringLiteral("notify_at"))});
        }
        for (const QString& key : notify::claim_all(connection, fresh, notify::REMINDER_KIND,
                                                    notify::CLAIMED_BY_APP))
            std::printf("%s\n", qPrintable(key));
        return;
    }
    for (const Record& due : notify::due_reminders(connection, current_time)) {
        const qint64 id = due.integer(QStringLiteral("id"));
        const QString notify_at = due.text(QStringLiteral("notify_at"));
        const QString key = notify::dedupe_key(id, notify_at);
        if (claimer == notify::CLAIMED_BY_APP && notify::already_claimed(connection, key)) continue;
        if (notify::claim(connection, key, notify::REMINDER_KIND, id, notify_at, claimer,
                          notify::is_missed(notify_at, current_time)))
            std::printf("%s\n", qPrintable(key));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: claim_racer DATA_FILE CLAIMER GO_FILE ROUNDS FIRST_DUE\n");
        return 1;
    }
    try {
        const qint64 start = wait_for(args[3]);
        const QDateTime first = QDateTime::fromString(args[5], Qt::ISODate);
        for (int round = 0; round < args[4].toInt(); ++round) {
            sleep_until(start + round * ROUND_MS);
            poll(args[1], args[2], first.addSecs(60LL * round).toString(u"yyyy-MM-ddTHH:mm:ss"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", qPrintable(failure_message(error)));
        return 2;
    }
    return 0;
}
