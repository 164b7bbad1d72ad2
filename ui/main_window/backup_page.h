#pragma once

#include "ui/main_window/background_backup.h"

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace zembra {

// The widgets of the backup page ("Yedekleme"), and the automatic backups of the tick that
// run beside the window. The page itself keeps no state: everything it shows is read afresh.
struct BackupPage {
    QLabel* location = nullptr;
    QPushButton* location_button = nullptr;
    QLabel* database_status = nullptr;
    QLabel* excel_status = nullptr;
    QLabel* warning = nullptr;
    QTableWidget* files = nullptr;
    // The file table and the safety copies, one page each.
    QTabWidget* tabs = nullptr;
    // The copies taken before bulk changes, wherever they went, keyed by full path.
    QTableWidget* safety = nullptr;
    // The automatic backups under way or last finished; absent before the first.
    std::unique_ptr<AutomaticBackupRun> automatic;
    // Set while the window waits for a run in a nested event loop: the run's own `finished`
    // must not report (and discard) it there while the wait still uses it.
    bool finishing = false;
    // The outcome of the run being reported.
    std::optional<AutomaticBackupOutcome> outcome;
    // Turns in the status bar while a run is under way.
    QProgressBar* automatic_progress = nullptr;
};

}  // namespace zembra
