#pragma once

#include "ui/modal.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

namespace zembra::smoke {

class Session;

// Why a step did not pass; thrown by a step and by the checks it makes.
class StepFailure : public std::runtime_error {
  public:
    explicit StepFailure(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const noexcept { return reason_; }

  private:
    QString reason_;
};

[[noreturn]] inline void fail(const QString& reason) {
    throw StepFailure(reason);
}
inline void expect(bool holds, const QString& reason) {
    if (!holds) fail(reason);
}

// What the steps learn and hand on to later ones.
struct Facts {
    qint64 customer_id = 0;
    QString customer_title;
    QString pin;
    QString backup_file;
    qint64 customers_at_backup = 0;
    // The code shown at the first set-up, which resets a forgotten PIN.
    QString recovery_code;
};

// Everything a step works with: the folders of the run, the cycle under way and what earlier
// steps found.
class Run {
  public:
    Run(QString evidence_folder, QString work_folder)
        : evidence(std::move(evidence_folder)), work(std::move(work_folder)) {}

    const QString evidence;  // where screenshots, results and saved documents go
    const QString work;      // the throw-away folder: data folder, backups, input files
    Session* session = nullptr;
    // The data folder of the run, and the folder its backups go to, both inside `work`.
    QString data_folder() const { return work + QStringLiteral("/veri"); }
    QString backup_folder() const { return work + QStringLiteral("/Yedekler"); }
    Facts facts;

    // The cycle under way; fails the step when there is none.
    Session& current();
    // The step's picture: the window as it stands now. Later calls replace earlier ones.
    void shot(QWidget& window);
    // A failure found where it cannot be thrown (inside a dialog's event loop); the step is
    // failed with the first one once it returns.
    void note_failure(const QString& reason);
    // Waits, handling events, until `holds` or the time is up or the step ran out of time.
    bool wait_for(const std::function<bool()>& holds, int milliseconds = 5000);
    // Every box, dialog and file dialog shown during the step so far, oldest first.
    const QList<modal::Shown>& boxes();

    // --- kept by the runner for the step under way ---
    std::optional<QImage> picture;
    std::optional<QString> noted_failure;
    bool out_of_time = false;
    QList<modal::Shown> seen;
};

// One named step of the acceptance run. A step passes when `act` returns, and is not run when
// one of the steps it `needs` did not pass, or when `lacking` names something this computer
// does not offer (a notification area): a step that cannot be run here is no failure.
struct Step {
    QString name;
    QStringList needs;
    int limit_ms = 20000;
    std::function<void(Run&)> act;
    std::function<std::optional<QString>()> lacking = {};
};

}  // namespace zembra::smoke
