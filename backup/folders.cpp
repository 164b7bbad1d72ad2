/*
 * Tells whether a path lies in a protected system folder, and which folders the running program's
 * installation provides. Paths are made canonical and split into components before they are
 * compared. The program folders are worked out once and shared by both accessors.
 */
#include "backup/folders.h"

#include "backup/install_kind.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zembra::folders {
namespace {

// The canonical form of a path that may not exist yet: its deepest existing ancestor made
// canonical, with the missing rest appended.
QString canonical_form(const QString& path) {
    QString existing =
        QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent; without this stop a missing drive would loop forever.
        if (parent == existing) break;
        // With only /data present, /data/new/copy leaves "new", "copy" here, in path order.
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    // Resolves symbolic links, so a link that leads into a protected folder is recognised.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    QStringList parts = {canonical.isEmpty() ? existing : canonical};
    parts += missing;
    return QDir::cleanPath(parts.join(u'/'));
}

QStringList components(const QString& path) {
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Keeps the absolute "/usr" distinct from a relative "usr".
    if (path.startsWith(u'/')) parts.prepend(QStringLiteral("/"));
    return parts;
}

bool inside(const QStringList& path, const QStringList& folder) {
    // An empty folder would otherwise contain every path. The folder itself counts as inside.
    if (folder.isEmpty() || path.size() < folder.size()) return false;
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (path[i].compare(folder[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

// The running program's folders, decided on first use: how the program was installed does not
// change while it runs.
const ProgramFolders& running_program_folders() {
    static const ProgramFolders decided = [] {
        const QString program_folder = QCoreApplication::applicationDirPath();
        return program_folders(program_folder, install_kind_in(program_folder));
    }();
    return decided;
}

}  // namespace

bool is_protected(const QString& path) {
    const QStringList candidate = components(canonical_form(path));
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "WINDIR"}) {
        const std::optional<QString> value = platform::environment(name);
        // These variables are normally unset outside Windows.
        if (!value || value->isEmpty()) continue;
        if (inside(candidate, components(canonical_form(*value)))) return true;
    }
    return false;
}

std::optional<QString> packaged_program_folder() {
    // Tested before the shared value is decided, since a folder determined without the application
    // object would be kept for the whole run.
    if (QCoreApplication::instance() == nullptr) return std::nullopt;
    return running_program_folders().packaged;
}

std::optional<QString> backup_program_folder() {
    if (QCoreApplication::instance() == nullptr) return std::nullopt;
    return running_program_folders().backup;
}

}  // namespace zembra::folders
