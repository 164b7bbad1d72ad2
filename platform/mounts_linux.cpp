#include "platform/mounts.h"

#include <QByteArrayList>
#include <QDir>

namespace zembra::platform::mounts {
namespace {

// Mountinfo writes a space, tab, line feed and backslash of a path as \ooo (octal).
QString unescape(const QByteArray& field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                bytes.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QString::fromLocal8Bit(bytes);
}

// True when `folder` is `path` or one of its ancestors, comparing whole components.
bool covers(const QString& folder, const QString& path) {
    if (folder == u"/") return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

// The part of `path` below `folder`, with its leading slash; empty for the folder itself.
QString below(const QString& folder, const QString& path) {
    return folder == u"/" ? (path == u"/" ? QString() : path) : path.mid(folder.size());
}

QString joined(const QString& folder, const QString& rest) {
    if (rest.isEmpty()) return folder;
    return folder == u"/" ? rest : folder + rest;
}

}  // namespace

std::vector<Mount> parse(const QByteArray& mountinfo) {
    std::vector<Mount> table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // id parent major:minor root mount-point options ... - type source super-options
        const QByteArrayList fields = line.split(' ');
        if (fields.size() < 5 || !fields[2].contains(':')) continue;
        const QString root = unescape(fields[3]);
        const QString mount_point = unescape(fields[4]);
        if (!root.startsWith(u'/') || !mount_point.startsWith(u'/')) continue;
        table.push_back(
            {QString::fromLatin1(fields[2]), QDir::cleanPath(root), QDir::cleanPath(mount_point)});
    }
    return table;
}

QString resolve(const QString& path, const std::vector<Mount>& table) {
    // The mount that serves the path: the deepest mount point; a later one hides an earlier.
    const Mount* serving = nullptr;
    for (const Mount& mount : table)
        if (covers(mount.mount_point, path) &&
            (!serving || mount.mount_point.size() >= serving->mount_point.size()))
            serving = &mount;
    if (!serving) return path;
    const QString inside = joined(serving->root, below(serving->mount_point, path));

    // The same file system as mounted from its top, or from the shortest folder; the first.
    const Mount* primary = nullptr;
    for (const Mount& mount : table)
        if (mount.device == serving->device && covers(mount.root, inside) &&
            (!primary || mount.root.size() < primary->root.size()))
            primary = &mount;
    if (!primary) return path;
    return joined(primary->mount_point, below(primary->root, inside));
}

}  // namespace zembra::platform::mounts
