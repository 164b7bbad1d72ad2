#pragma once

// Where files really lie and where the system or other software may have put copies of them:
// the storage diagnostics ask here. Each function has one implementation file per system;
// the Windows one would be storage_windows.cpp.

#include <QString>
#include <QStringList>

#include <optional>

namespace zembra::platform {

// The path under which the system really keeps an existing regular file, with each link and
// each bind mount (on Windows: each substituted or mapped drive) in the way resolved. Asked of
// a handle this process already holds on the file when there is one; the file itself is never
// opened, since closing a new descriptor of the live data file would drop the locks that
// SQLite holds on it. Absent when the path names no regular file or the system cannot tell.
std::optional<QString> final_path(const QString& path);

// Whether this process holds the file open (the data file and its -wal and -shm while a
// connection is open), found without opening it.
bool open_in_this_process(const QString& path);

// A path with its mount (on Windows: its drive) resolved as `final_path` resolves it, so that
// a path and a final path can be compared. Links are left as they are.
QString resolve_mount(const QString& path);

// The folder under which containment sandboxes mirror the disks (C:/VTRoot on Windows). Here
// the folder that KORVA_SANDBOX_ROOT names when it is set and not empty, else /VTRoot.
QString sandbox_mirror_root();

// The per-user store into which the system redirects writes to protected folders: the folder
// VirtualStore inside LOCALAPPDATA. Absent when LOCALAPPDATA is not set or empty.
std::optional<QString> redirection_store();

// Where the installer keeps its record of the installation with this id (on Windows the
// uninstall registry key of the current user). Here a small text file written by the
// package's install step, in the user's data folder: $XDG_DATA_HOME (else ~/.local/share)
// /KORVA/uninstall/<app id>_is1, one "name=value" a line.
QString uninstall_record_path(const QString& app_id);

// Every place a record of the installation may lie, the first that exists being the one that
// counts: the user's own record above, then the record that a system package ships in each
// of the system's data folders, KORVA/uninstall/<app id>_is1 under $XDG_DATA_DIRS (else
// /usr/local/share, then /usr/share). A user's own installation thus wins over the
// computer's, as the current user's registry key does on Windows.
QStringList uninstall_record_paths(const QString& app_id);

// The folder that the installer's record names as the installation ("InstallLocation"),
// exactly as written. Absent when there is no record or no such value, or it cannot be read.
std::optional<QString> installed_location(const QString& app_id);

}  // namespace zembra::platform
