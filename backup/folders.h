#pragma once

#include <QString>

#include <optional>

namespace zembra::folders {

// True when `path` lies inside one of the system's program or Windows folders (the
// environment's ProgramFiles, ProgramFiles(x86), ProgramW6432 and WINDIR), compared by whole
// path components without regard to letter case. Such a folder is never a default backup
// folder: an installation there is read-only for ordinary users, or redirected.
bool is_protected(const QString& path);

// The folder of the running executable when it is installed (see install_kind.h); absent in
// a development run, whose executable lies in a build tree.
std::optional<QString> packaged_program_folder();

// The program folder whose "Yedekler" is the first choice of default backup folder: the
// installed program's folder, except in a system package. That folder belongs to the package
// manager, as Program Files does on Windows: it is replaced with every update and removed
// with the package, so backups never default there.
std::optional<QString> backup_program_folder();

}  // namespace zembra::folders
