/*
 * Takes the daily database copy and the weekly workbook on one low-priority thread, with results
 * and failures kept in the outcome that AutomaticBackupRun owns. The thread starts in the
 * constructor and no lock guards the outcome, so it is to be read after wait() returns or finished
 * arrives.
 */
#include "ui/main_window/background_backup.h"

#include "backup/backup.h"
#include "core/database.h"
#include "core/service.h"

#include <QThread>

namespace zembra {
namespace {

void run(const QString& data_file, qint64 user_id, AutomaticBackupOutcome& outcome) {
    // Each object is built from the one before it; leaving the function destroys them in reverse
    // order.
    std::optional<Database> db;
    std::optional<Service> service;
    std::optional<Backups> backups;
    try {
        db.emplace(data_file);
        service.emplace(*db);
        service->_sign_in(user_id);
        backups.emplace(*service);
    } catch (...) {
        // Without a connection neither step can run; each reports the same failure.
        if (outcome.daily_ran) outcome.daily_failure = std::current_exception();
        if (outcome.weekly_ran) outcome.excel_failure = std::current_exception();
        return;
    }
    if (outcome.daily_ran) {
        try {
            outcome.daily_file = backups->daily();
            outcome.daily_warning = backups->last_warning();
        } catch (...) {
            outcome.daily_failure = std::current_exception();
        }
    }
    // Runs even when the daily step failed, since that failure was caught and stored.
    if (outcome.weekly_ran) {
        try {
            outcome.excel_file = backups->weekly_excel();
        } catch (...) {
            outcome.excel_failure = std::current_exception();
        }
    }
}

}  // namespace

AutomaticBackupRun::AutomaticBackupRun(const QString& data_file, qint64 user_id, bool daily,
                                       bool weekly, QObject* parent)
    : QObject(parent) {
    outcome_.daily_ran = daily;
    outcome_.weekly_ran = weekly;
    thread_.reset(
        QThread::create([this, data_file, user_id] { run(data_file, user_id, outcome_); }));
    connect(thread_.get(), &QThread::finished, this, &AutomaticBackupRun::finished,
            Qt::QueuedConnection);
    // Started last, so that the flags are set before run reads them and the connection exists
    // before the thread can finish.
    thread_->start(QThread::LowPriority);
}

// outcome_ is destroyed before thread_, so the thread must have stopped writing to it by then.
AutomaticBackupRun::~AutomaticBackupRun() {
    wait();
}

bool AutomaticBackupRun::running() const {
    return thread_ && !thread_->isFinished();
}

void AutomaticBackupRun::wait() {
    if (thread_) thread_->wait();
}

}  // namespace zembra
