#pragma once

#include "app/smoke/step.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <vector>

namespace zembra {
class Database;
}

namespace zembra::smoke {

enum class Result { Passed, Failed, NotRun };

struct Outcome {
    QString name;
    Result result = Result::NotRun;
    QString reason;
    qint64 milliseconds = 0;
    // Not run because this computer lacks what the step needs, itself or a step it needs.
    bool lacking = false;
};

QString result_text(Result result);

// Runs the steps in order, each under its time limit, and keeps the evidence: one picture per
// step that ran, and the results file "results.tsv" (a header line, then one tab-separated
// line per step: name, result, reason, time in milliseconds), written as the run goes so that
// a run cut short still leaves what it did.
class Runner {
  public:
    static inline const QString RESULTS_FILE = QStringLiteral("results.tsv");
    static inline const QString SUMMARY_FILE = QStringLiteral("summary.txt");

    Runner(Run& run, std::vector<Step> steps);

    // One cycle of the program on the freshly opened data file: the steps that come next,
    // until the main window ends; returns the code the cycle ends with.
    int cycle(Database& db);
    // A failure of the program outside any step (the data file cannot be opened); it becomes
    // the reason of the steps that never ran.
    void note_program_failure(const QString& text);
    // Steps never reached are not run; writes the summary. The exit status of the run: 0 only
    // when every step passed, but for those this computer could not run.
    int finish();

    const std::vector<Outcome>& outcomes() const { return outcomes_; }

  private:
    void run_step(const Step& step);
    Outcome attempt(const Step& step);
    // Why the step cannot run, and whether only this computer is to blame.
    std::optional<std::pair<QString, bool>> unmet_need(const Step& step) const;
    void record(const Outcome& outcome);
    void keep_picture(const QString& step);

    Run& run_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<Outcome> outcomes_;
    QFile results_;
    QElapsedTimer clock_;
    QString program_failure_;
};

}  // namespace zembra::smoke
