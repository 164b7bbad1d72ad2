#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QThread;

namespace zembra {

// What the automatic backups of one run gave: for each step that ran, the new file (absent
// when none was due after all) or the failure, and the fallback warning of the database copy.
struct AutomaticBackupOutcome {
    bool daily_ran = false;
    std::optional<QString> daily_file;
    QString daily_warning;
    std::exception_ptr daily_failure;
    bool weekly_ran = false;
    std::optional<QString> excel_file;
    std::exception_ptr excel_failure;
};

// The tick's automatic backups, taken on a thread of their own with a connection of their
// own to the data file, so that the window stays usable while an integrity check or a
// workbook takes seconds. Destroying the object waits for the thread.
class AutomaticBackupRun : public QObject {
    Q_OBJECT
  public:
    AutomaticBackupRun(const QString& data_file, qint64 user_id, bool daily, bool weekly,
                       QObject* parent = nullptr);
    ~AutomaticBackupRun() override;
    AutomaticBackupRun(const AutomaticBackupRun&) = delete;
    AutomaticBackupRun& operator=(const AutomaticBackupRun&) = delete;

    bool running() const;
    // Blocks until the thread is done; the outcome is then complete. `finished` still comes
    // through the event loop.
    void wait();
    const AutomaticBackupOutcome& outcome() const { return outcome_; }

  signals:
    void finished();

  private:
    std::unique_ptr<QThread> thread_;
    AutomaticBackupOutcome outcome_;
};

}  // namespace zembra
