#pragma once

#include "app/presenter.h"
#include "core/database.h"
#include "ui/main_window/exit_code.h"

#include <QString>

#include <functional>

namespace zembra {

inline constexpr qint64 LOG_MAX_BYTES = 2000000;
inline constexpr int LOG_BACKUPS = 5;

// Creates the data folder with its parents and its `logs` folder; false when either fails.
bool prepare_data_folder(const QString& data_dir);
QString main_log_path(const QString& data_dir);

// The work of one cycle once the data file is open: sign-in and main window. Returns the
// main window's exit code; RESTART_CODE asks for a fresh cycle.
using CycleBody = std::function<int(Database&)>;

// The warning about a doubtful storage place (a sandboxed or redirected data folder, stray
// copies of the data file), shown at most once in seven days.
void show_storage_warning(Database& db, const QString& data_dir, const Presenter& presenter);

// Runs cycles on the data file of `data_dir` until one ends with a code other than
// RESTART_CODE. A failed cycle is logged as "Startup failed", shown, and ends with 1; a
// failure of the storage warning is only logged, and the cycle goes on.
int run_cycles(const QString& data_dir, const CycleBody& body, const Presenter& presenter);

}  // namespace zembra
