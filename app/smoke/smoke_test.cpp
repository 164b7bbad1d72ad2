/*
 * Runs a list of acceptance steps inside the program's own cycles and turns the outcome into an
 * exit status. The evidence folder and a throw-away work folder are made first, and a watchdog
 * thread then bounds the run. Failures caught by the program's failure handler are noted on the
 * Run, while those that end the cycles go to the Runner, whose finish() gives the status. The
 * handler, the dialog hooks and the log are put back before that.
 */
#include "app/smoke/smoke_test.h"

#include "app/cycle.h"
#include "app/failure_handler.h"
#include "app/smoke/runner.h"
#include "app/smoke/steps.h"
#include "core/log.h"
#include "ui/modal.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zembra::smoke {
namespace {

// However the windows behave, the run ends: a step that stops handling events altogether
// cannot be reached by its own time limit, so past this the process ends, failed.
constexpr std::chrono::minutes WHOLE_RUN_LIMIT{5};
constexpr int RUN_LIMIT_STATUS = 3;

class RunLimit {
  public:
    RunLimit()
        : watcher_([this] {
              std::unique_lock lock(mutex_);
              // False comes back only when the limit passes with done_ still unset; stray wake-ups
              // go back to waiting.
              if (!ended_.wait_for(lock, WHOLE_RUN_LIMIT, [this] { return done_; })) {
                  std::fputs("FAILED: the acceptance run exceeded its time limit\n", stderr);
                  // _Exit skips destructors and exit handlers, which could wait for the stuck main
                  // thread.
                  std::_Exit(RUN_LIMIT_STATUS);
              }
          }) {}
    ~RunLimit() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watcher_.join();
    }
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared last: the thread starts in the constructor and uses the three members above.
    std::thread watcher_;
};

int refuse(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int run_acceptance(const QString& evidence_folder, std::vector<Step> steps) {
    const QString evidence = QDir(evidence_folder).absolutePath();
    if (!QDir().mkpath(evidence))
        return refuse(QStringLiteral("The evidence folder cannot be made: ") + evidence);
    QTemporaryDir work;
    if (!work.isValid()) return refuse(QStringLiteral("No throw-away data folder can be made."));

    // Outlives runner and run, so the limit also covers finish().
    const RunLimit limit;
    Run run(evidence, work.path());
    if (!QDir().mkpath(run.data_folder()))
        return refuse(QStringLiteral("The throw-away data folder cannot be made."));
    // The program's own log, kept beside the evidence: failures come with their traces.
    log::attach(QDir(evidence).filePath(QStringLiteral("program.log")), LOG_MAX_BYTES, 0);
    Runner runner(run, std::move(steps));
    const auto noted = [&run](const QString& text) { run.note_failure(text); };
    install_failure_handler(Presenter{noted, noted});
    modal::set_unattended(true);

    const auto stopped = [&runner](const QString& text) { runner.note_program_failure(text); };
    run_cycles(run.data_folder(), [&runner](Database& db) { return runner.cycle(db); },
               Presenter{{}, stopped});

    modal::reset();
    modal::set_unattended(false);
    // The old handler refers to `run` and must be replaced before that is destroyed.
    install_failure_handler(Presenter{});
    log::detach();
    return runner.finish();
}

int run_smoke_test(const QString& evidence_folder) {
    return run_acceptance(evidence_folder, acceptance_steps());
}

}  // namespace zembra::smoke
