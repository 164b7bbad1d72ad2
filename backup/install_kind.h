#pragma once

#include <QString>

#include <optional>

namespace zembra::folders {

// How the programs in a folder came there. A build tree's programs run where the compiler put
// them; an installation's step leaves `INSTALL_KIND_FILE` beside them naming its kind.
enum class InstallKind {
    build_tree,      // no file: a development run
    packaged,        // "packaged": a user's own installation into a folder of their choice
    system_package,  // "system": the Debian package, in a folder of the package manager
};

// Written by `cmake --install` and the Debian package beside both programs.
inline constexpr char16_t INSTALL_KIND_FILE[] = u"zembra-install.ini";

// Reads the kind from the file in `program_folder` (its line "Kind=packaged" or
// "Kind=system"). A file that is there but names neither counts as a system package, the kind
// that never takes the program folder as the home of backups.
InstallKind install_kind_in(const QString& program_folder);

// What the folder rules make of a program folder of the given kind.
struct ProgramFolders {
    // For the installation check: where an installed program runs from.
    std::optional<QString> packaged;
    // The folder whose "Yedekler" is the first choice of default backup folder.
    std::optional<QString> backup;
};
ProgramFolders program_folders(const QString& program_folder, InstallKind kind);

}  // namespace zembra::folders
