#pragma once

// Processes: which ones run, starting a program that outlives the caller, and the identity the
// desktop groups a program's windows and notifications under. One implementation file per
// system; on Windows it would be process_windows.cpp.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zembra::platform {

struct Process {
    qint64 pid = 0;
    // The executable's file name, as a process list shows it ("ZEMBRA").
    QString name;
    // The executable's full path; empty when the system does not tell (another user's process).
    QString executable;
};

// Every process the system lists now. Processes that end while the list is read are left out.
std::vector<Process> processes();

// The full path of a running process's executable; absent when it does not run or the system
// does not tell.
std::optional<QString> executable_of(qint64 pid);

// Starts `program` with `arguments` in `working_dir`, not waiting for it and not ending it with
// the caller. False when it could not be started.
bool start_detached(const QString& program, const QStringList& arguments,
                    const QString& working_dir);

// Groups the process's windows and notifications under `id` in the desktop shell. The Linux
// desktops take this from the desktop file instead, so there it does nothing.
void set_application_id(const QString& id);

// True while some other process holds the lock of the lock file at `path`, without taking or
// disturbing it. A missing file is not held. Where the kernel's lock table cannot be read it
// opens the file for a moment: only for lock files (flock locks stay with their own open file,
// so closing another descriptor leaves them), never the data file, whose SQLite locks would go.
bool lock_file_held(const QString& path);

}  // namespace zembra::platform
