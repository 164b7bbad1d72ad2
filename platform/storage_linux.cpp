#include "platform/mounts.h"
#include "platform/platform.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace zembra::platform {
namespace {

std::vector<mounts::Mount> mount_table() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return mounts::parse(file.readAll());
}

// The path behind a descriptor of this process that is open on the file with this device and
// inode. Only the descriptor table is read: no descriptor of the file is opened or closed.
std::optional<QString> held_path(const struct stat& file) {
    QDir table(QStringLiteral("/proc/self/fd"));
    const QStringList entries =
        table.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QByteArray link = QFile::encodeName(table.filePath(entry));
        struct stat held {};
        if (::stat(link.constData(), &held) != 0) continue;
        if (held.st_dev != file.st_dev || held.st_ino != file.st_ino) continue;
        char target[PATH_MAX + 1];
        const ssize_t length = ::readlink(link.constData(), target, PATH_MAX);
        if (length <= 0 || length >= PATH_MAX) continue;
        return QFile::decodeName(QByteArray(target, length));
    }
    return std::nullopt;
}

QString record_name(const QString& app_id) {
    return QStringLiteral("KORVA/uninstall/") + app_id + QStringLiteral("_is1");
}

}  // namespace

std::optional<QString> final_path(const QString& path) {
    // The file is never opened here: closing any descriptor of a file drops every POSIX lock
    // this process holds on it, SQLite's own included, and the data file is open in SQLite.
    if (path.isEmpty()) return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The kernel names a file this process holds open by the path it was really reached
    // through; without such a descriptor the path's links are resolved one by one.
    std::optional<QString> named = held_path(status);
    if (!named) {
        char resolved[PATH_MAX + 1];
        if (::realpath(native.constData(), resolved) == nullptr) return std::nullopt;
        named = QFile::decodeName(resolved);
    }
    // A file removed since it was opened, or one outside this process's view of the tree.
    if (!named->startsWith(u'/') || named->endsWith(QStringLiteral(" (deleted)")))
        return std::nullopt;
    return resolve_mount(*named);
}

bool open_in_this_process(const QString& path) {
    struct stat status {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           held_path(status).has_value();
}

QString resolve_mount(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    return mounts::resolve(clean, mount_table());
}

QString sandbox_mirror_root() {
    const std::optional<QString> chosen = environment("KORVA_SANDBOX_ROOT");
    if (chosen && !chosen->isEmpty()) return *chosen;
    return QStringLiteral("/VTRoot");
}

std::optional<QString> redirection_store() {
    const std::optional<QString> local = environment("LOCALAPPDATA");
    if (!local || local->isEmpty()) return std::nullopt;
    return QDir(*local).filePath(QStringLiteral("VirtualStore"));
}

QString uninstall_record_path(const QString& app_id) {
    const std::optional<QString> data_home = environment("XDG_DATA_HOME");
    const QString base = data_home && QDir::isAbsolutePath(*data_home)
                             ? *data_home
                             : QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(record_name(app_id));
}

QStringList uninstall_record_paths(const QString& app_id) {
    QStringList paths{uninstall_record_path(app_id)};
    const std::optional<QString> listed = environment("XDG_DATA_DIRS");
    const QString folders =
        listed && !listed->isEmpty() ? *listed : QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : folders.split(u':', Qt::SkipEmptyParts)) {
        // Relative entries are invalid in the list and would depend on the working folder.
        if (QDir::isAbsolutePath(folder)) paths.append(QDir(folder).filePath(record_name(app_id)));
    }
    return paths;
}

std::optional<QString> installed_location(const QString& app_id) {
    for (const QString& path : uninstall_record_paths(app_id)) {
        QFile record(path);
        if (!record.exists()) continue;
        // A record is a few lines; anything larger is not one.
        if (record.size() > 65536 || !record.open(QIODevice::ReadOnly)) return std::nullopt;
        const QString name = QStringLiteral("InstallLocation=");
        for (const QByteArray& line : record.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line).remove(u'\r');
            if (text.startsWith(name)) return text.mid(name.size());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zembra::platform
