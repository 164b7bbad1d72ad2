#include "core/files.h"

#include "core/error.h"
#include "core/log.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace zembra::files {
namespace {

// Below this a disk counts as full: no file the program writes is smaller, and a disk with
// more room than this does not refuse a write for want of it.
constexpr qint64 FULL_BELOW_BYTES = 1024 * 1024;

}  // namespace

QString replace_file(const QString& from, const QString& to) {
    if (!platform::sync_to_disk(from)) return QStringLiteral("dosya diske yazılamadı");
    std::error_code error;
    std::filesystem::rename(QFileInfo(from).filesystemAbsoluteFilePath(),
                            QFileInfo(to).filesystemAbsoluteFilePath(), error);
    if (error) return QString::fromStdString(error.message());
    // The file is in place either way; a folder that cannot be synced is only worth a note.
    const QString folder = QFileInfo(to).absolutePath();
    if (!platform::sync_to_disk(folder))
        log::warning(QStringLiteral("Folder could not be synced after a rename: %1").arg(folder));
    return QString();
}

bool disk_full(const QString& folder) {
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() < FULL_BELOW_BYTES;
}

void write_whole(const QString& path, const QByteArray& bytes, const QString& failure) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QTemporaryFile file(folder + QStringLiteral("/.%1.XXXXXX.tmp").arg(target.fileName()));
    const auto refuse = [&] {
        log::warning(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        throw UserError(disk_full(folder) ? disk_full_sentence() : failure);
    };
    if (!file.open()) refuse();
    if (file.write(bytes) != bytes.size() || !file.flush()) refuse();
    // What the disk gives back is what counts, not what the writes answered.
    if (!file.seek(0) || file.size() != bytes.size() || file.readAll() != bytes) refuse();
    file.close();
    const QString reason = replace_file(file.fileName(), target.absoluteFilePath());
    if (!reason.isEmpty()) {
        log::warning(QStringLiteral("Could not put %1 in place: %2").arg(path, reason));
        throw UserError(disk_full(folder) ? disk_full_sentence() : failure);
    }
    file.setAutoRemove(false);  // it now carries the final name
}

}  // namespace zembra::files
