#include "backup/install_kind.h"

#include <QDir>
#include <QFile>

namespace zembra::folders {
namespace {

// The file holds one short section; anything longer is not ours.
constexpr qint64 MAX_FILE_SIZE = 4096;

std::optional<QString> kind_named_in(QFile& file) {
    const QString text = QString::fromUtf8(file.read(MAX_FILE_SIZE));
    for (const QString& line : text.split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        if (line.left(equals).trimmed().compare(u"Kind", Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

InstallKind install_kind_in(const QString& program_folder) {
    QFile file(QDir(program_folder).filePath(QString::fromUtf16(INSTALL_KIND_FILE)));
    if (!file.exists()) return InstallKind::build_tree;
    if (!file.open(QIODevice::ReadOnly)) return InstallKind::system_package;
    const std::optional<QString> kind = kind_named_in(file);
    if (kind && kind->compare(u"packaged", Qt::CaseInsensitive) == 0) return InstallKind::packaged;
    return InstallKind::system_package;
}

ProgramFolders program_folders(const QString& program_folder, InstallKind kind) {
    switch (kind) {
        case InstallKind::build_tree:
            return {};
        case InstallKind::packaged:
            return {program_folder, program_folder};
        case InstallKind::system_package:
            // That folder belongs to the package manager, as Program Files does on Windows: it is
            // replaced with every update and removed with the package.
            return {program_folder, std::nullopt};
    }
    return {};
}

}  // namespace zembra::folders
