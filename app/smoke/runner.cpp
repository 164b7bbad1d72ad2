/*
 * Takes a list of steps through one or more program cycles and turns each into an Outcome. cycle
 * opens a Session and feeds steps to run_step, which either records an unmet need or lets attempt
 * run the step, keeps its picture and records the result. The Run is shared state: attempt clears
 * its per-step fields, the step and its dialog responders fill them, and attempt reads them back
 * to settle the verdict. next_ survives from cycle to cycle, so a restarted program goes on with
 * the following step. finish comes last and accounts for the steps left over.
 */
#include "app/smoke/runner.h"

#include "app/smoke/screenshot.h"
#include "app/smoke/session.h"
#include "core/error.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace zembra::smoke {
namespace {

// Closing repeats at this pace after a timeout, because a step may open another dialog once the
// first is gone.
constexpr int CLOSING_INTERVAL_MS = 100;

// A reason on one line of the results file.
QString one_line(QString text) {
    // Tabs and line breaks separate the columns and rows of the results file, so a reason must not
    // contain them.
    return text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ').trimmed();
}

// Closes the dialog in front, which ends its event loop; a hung step then goes on from there.
void close_front_dialog() {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) return;
    if (auto* dialog = qobject_cast<QDialog*>(front))
        dialog->reject();
    else
        front->close();
}

// Dialogs a step left open would stand in the way of the next one.
void close_left_dialogs(QWidget* main_window) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != main_window && window->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
}

QString box_line(const modal::Shown& box) {
    return QStringLiteral("\"%1\": %2").arg(box.title, box.text);
}

}  // namespace

QString result_text(Result result) {
    switch (result) {
        case Result::Passed:
            return QStringLiteral("passed");
        case Result::Failed:
            return QStringLiteral("failed");
        case Result::NotRun:
            break;
    }
    return QStringLiteral("not run");
}

// --- what a step works with ------------------------------------------------------------------

Session& Run::current() {
    if (!session) fail(QStringLiteral("no cycle of the program is under way"));
    return *session;
}

void Run::shot(QWidget& window) {
    picture = picture_of(window);
}

// Only the first failure is kept, since later ones in the same step may merely follow from it.
void Run::note_failure(const QString& reason) {
    if (!noted_failure) noted_failure = reason;
}

// The condition is tested before the deadline, so one that already holds succeeds even with 0
// milliseconds. qWait processes events between tests, which lets the step's time limit fire and
// end the wait early through out_of_time.
bool Run::wait_for(const std::function<bool()>& holds, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!holds()) {
        if (out_of_time || deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// Boxes collect in seen, so those a step has already looked at are still there when attempt judges
// the step. The reference shows later additions too, and attempt empties the list before the next
// step.
const QList<modal::Shown>& Run::boxes() {
    seen.append(modal::take_shown());
    return seen;
}

// --- the runner --------------------------------------------------------------------------

Runner::Runner(Run& run, std::vector<Step> steps)
    : run_(run), steps_(std::move(steps)), results_(QDir(run.evidence).filePath(RESULTS_FILE)) {
    clock_.start();
    // Pictures of an earlier run in the same folder would pass for this run's evidence.
    QDir folder(run.evidence);
    for (const QString& old : folder.entryList({QStringLiteral("[0-9][0-9]_*.png")}, QDir::Files))
        folder.remove(old);
    // A failed open does not stop the run here; finish turns it into a non-zero exit status.
    if (results_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        results_.write("step\tresult\treason\tmilliseconds\n");
    results_.flush();
}

int Runner::cycle(Database& db) {
    Session session(db);
    run_.session = &session;
    while (next_ < steps_.size() && !session.ended()) run_step(steps_[next_++]);
    // Cleared before the local Session closes its window and is destroyed, so that run_ does not
    // keep a dangling pointer.
    run_.session = nullptr;
    return session.finish();
}

void Runner::note_program_failure(const QString& text) {
    if (program_failure_.isEmpty()) program_failure_ = one_line(text);
}

// Checks needed steps first, then the computer. The flag passes down a chain: if A is not run
// because the computer lacks something, B, which needs A, is also marked lacking. If A failed, B
// is not, and finish counts B against the run.
std::optional<std::pair<QString, bool>> Runner::unmet_need(const Step& step) const {
    for (const QString& need : step.needs) {
        const auto done = std::find_if(outcomes_.begin(), outcomes_.end(),
                                       [&](const Outcome& o) { return o.name == need; });
        // A need that is misspelled or placed later in the list also ends here, because only
        // outcomes recorded so far are searched.
        if (done == outcomes_.end())
            return std::pair{QStringLiteral("needs step %1, which did not run before it").arg(need),
                             false};
        if (done->result != Result::Passed)
            return std::pair{
                QStringLiteral("needs step %1, which %2")
                    .arg(need, done->result == Result::Failed ? QStringLiteral("failed")
                                                              : QStringLiteral("was not run")),
                done->lacking};
    }
    if (step.lacking)
        if (const auto missing = step.lacking())
            return std::pair{QStringLiteral("this computer lacks ") + *missing, true};
    return std::nullopt;
}

void Runner::run_step(const Step& step) {
    if (const auto unmet = unmet_need(step)) {
        record({step.name, Result::NotRun, unmet->first, 0, unmet->second});
        return;
    }
    Outcome outcome = attempt(step);
    if (outcome.result != Result::NotRun) keep_picture(step.name);
    record(outcome);
}

Outcome Runner::attempt(const Step& step) {
    // Leftovers from the previous step would otherwise be charged to this one.
    run_.picture.reset();
    run_.noted_failure.reset();
    run_.out_of_time = false;
    run_.seen.clear();
    modal::reset();
    modal::set_unattended(true);

    QWidget* main_window = run_.session ? run_.session->window() : nullptr;
    QTimer limit;
    limit.setSingleShot(true);
    // A coarse timer may fire a little early, before the step has had its whole time.
    limit.setTimerType(Qt::PreciseTimer);
    QTimer closer;
    closer.setInterval(CLOSING_INTERVAL_MS);
    // The flag is set first so that wait_for gives up, and the picture is taken before the dialog
    // closes so that it shows where the step hung. The timers fire only while events are
    // processed, so a step that blocks without doing so is not interrupted.
    QObject::connect(&limit, &QTimer::timeout, &limit, [&] {
        run_.out_of_time = true;
        if (QWidget* front = window_in_front(main_window)) run_.shot(*front);
        close_front_dialog();
        closer.start();
    });
    QObject::connect(&closer, &QTimer::timeout, &closer, close_front_dialog);

    Outcome outcome{step.name, Result::Passed, QString(), 0};
    QElapsedTimer took;
    took.start();
    limit.start(step.limit_ms);
    try {
        step.act(run_);
    } catch (const StepFailure& failure) {
        outcome = {step.name, Result::Failed, failure.reason(), 0};
    } catch (const std::exception& failure) {
        outcome = {step.name, Result::Failed, failure_message(failure), 0};
    } catch (...) {
        outcome = {step.name, Result::Failed, QStringLiteral("an unknown failure"), 0};
    }
    limit.stop();
    closer.stop();
    // Set after the catch blocks, because they replace the whole outcome with a time of 0.
    outcome.milliseconds = took.elapsed();

    // A failure inside a dialog came first; what the step found afterwards follows from it.
    if (run_.noted_failure)
        outcome = {
            step.name, Result::Failed,
            *run_.noted_failure +
                (outcome.reason.isEmpty() ? QString() : QStringLiteral("; ") + outcome.reason),
            outcome.milliseconds};
    // The first warning or critical box turns a passed step into a failed one. The result is then
    // no longer Passed, so later boxes change nothing, and a step that failed by itself keeps its
    // own reason.
    for (const modal::Shown& box : run_.boxes())
        if (outcome.result == Result::Passed &&
            (box.kind == modal::Kind::Warning || box.kind == modal::Kind::Critical))
            outcome = {step.name, Result::Failed,
                       QStringLiteral("unexpected message ") + box_line(box), outcome.milliseconds};
    // Running out of time fails the step even if it returned normally afterwards. A limit of 1500
    // ms reads as "1.5 s", followed by any reason found so far.
    if (run_.out_of_time)
        outcome = {
            step.name, Result::Failed,
            QStringLiteral("did not finish within %1 s").arg(step.limit_ms / 1000.0) +
                (outcome.reason.isEmpty() ? QString() : QStringLiteral("; ") + outcome.reason),
            outcome.milliseconds};
    // A picture taken by the step or at the timeout is kept. The window is asked for again because
    // the step itself may have signed in and created it.
    if (!run_.picture)
        if (QWidget* front = window_in_front(run_.session ? run_.session->window() : nullptr))
            run_.shot(*front);
    // Comes after the picture, which should still show a dialog the step left open.
    close_left_dialogs(run_.session ? run_.session->window() : nullptr);
    modal::reset();
    return outcome;
}

void Runner::keep_picture(const QString& step) {
    if (!run_.picture) return;
    // Must run before record adds this step: with four outcomes recorded the picture is number 05.
    // Steps that were not run count too, so the number matches the step's place in the results.
    const int position = static_cast<int>(outcomes_.size()) + 1;
    write_picture(*run_.picture, QDir(run_.evidence).filePath(picture_name(position, step)));
}

void Runner::record(const Outcome& outcome) {
    outcomes_.push_back(outcome);
    const QString line =
        QStringList{outcome.name, result_text(outcome.result), one_line(outcome.reason),
                    QString::number(outcome.milliseconds)}
            .join(u'\t');
    results_.write(line.toUtf8() + '\n');
    // Flushed after each line, so a crash in the next step does not lose this one.
    results_.flush();
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Steps left over are recorded without the lacking flag, so even one of them makes the run fail.
int Runner::finish() {
    const QString reason = program_failure_.isEmpty()
                               ? QStringLiteral("the program ended before this step")
                               : QStringLiteral("the program stopped: ") + program_failure_;
    while (next_ < steps_.size()) record({steps_[next_++].name, Result::NotRun, reason, 0});
    const auto count = [&](Result result) {
        return std::count_if(outcomes_.begin(), outcomes_.end(),
                             [&](const Outcome& o) { return o.result == result; });
    };
    const auto passed = count(Result::Passed);
    const bool all_passed = std::all_of(outcomes_.begin(), outcomes_.end(), [](const Outcome& o) {
        return o.result == Result::Passed || (o.result == Result::NotRun && o.lacking);
    });
    const QString summary =
        QStringLiteral("%1: %2 steps, %3 passed, %4 failed, %5 not run, %6 ms\n")
            .arg(all_passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED"))
            .arg(outcomes_.size())
            .arg(passed)
            .arg(count(Result::Failed))
            .arg(count(Result::NotRun))
            .arg(clock_.elapsed());
    QFile file(QDir(run_.evidence).filePath(SUMMARY_FILE));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(summary.toUtf8());
    std::fprintf(stdout, "%s", summary.toUtf8().constData());
    std::fflush(stdout);
    // A results file that could not be opened or written fails the run even when the steps passed.
    const bool written = results_.error() == QFileDevice::NoError && results_.isOpen();
    return all_passed && written ? 0 : 1;
}

}  // namespace zembra::smoke
