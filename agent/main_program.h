#pragma once

// What the agent knows of the main program: whether it works on this data folder, where its
// executable lies, and the marker that asks it to show its reminders page.

#include <QString>

#include <optional>

namespace zembra::agent {

#ifdef Q_OS_WIN
inline const QString MAIN_EXE_NAME = QStringLiteral("ZEMBRA.exe");
#else
inline const QString MAIN_EXE_NAME = QStringLiteral("ZEMBRA");
#endif
inline const QString MARKER_FILE_NAME = QStringLiteral("pending_reminder.json");

// True while a main program holds the instance lock of `data_dir`. A copy on another data
// folder or of another user does not count. (Where the lock cannot be inspected, the process
// list by MAIN_EXE_NAME is the fallback.)
bool main_app_running(const QString& data_dir);

// The main program beside the agent's own executable.
QString default_main_program();

// Writes {"reminder_id": N} (or null) as the marker, whole or not at all; whatever lay there
// before is replaced unread. A failure is logged and gives false.
bool write_marker(const QString& data_dir, std::optional<qint64> reminder_id);

// Starts the main program without arguments in its own folder; a missing file or a failed
// start is logged and gives false.
bool start_main_program(const QString& program);

}  // namespace zembra::agent
