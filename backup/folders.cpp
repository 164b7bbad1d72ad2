#include "backup/folders.h"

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
        if (parent == existing) break;
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    QStringList parts = {canonical.isEmpty() ? existing : canonical};
    parts += missing;
    return QDir::cleanPath(parts.join(u'/'));
}

QStringList components(const QString& path) {
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/')) parts.prepend(QStringLiteral("/"));
    return parts;
}

bool inside(const QStringList& path, const QStringList& folder) {
    if (folder.isEmpty() || path.size() < folder.size()) return false;
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (path[i].compare(folder[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

}  // namespace

bool is_protected(const QString& path) {
    const QStringList candidate = components(canonical_form(path));
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "WINDIR"}) {
        const std::optional<QString> value = platform::environment(name);
        if (!value || value->isEmpty()) continue;
        if (inside(candidate, components(canonical_form(*value)))) return true;
    }
    return false;
}

std::optional<QString> packaged_program_folder() {
#ifdef ZEMBRA_PACKAGED
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
#endif
    return std::nullopt;
}

std::optional<QString> backup_program_folder() {
#ifdef ZEMBRA_SYSTEM_PACKAGE
    return std::nullopt;
#else
    return packaged_program_folder();
#endif
}

}  // namespace zembra::folders
