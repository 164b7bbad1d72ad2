#include "backup/backup_files.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zembra::backup_files {

QString stamped_name(const QString& prefix, const QString& extension) {
    const qint64 micros = clock::now_microseconds();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return QStringLiteral("%1_%2_%3%4")
        .arg(prefix, at.toString(u"yyyy-MM-dd_HHmmss"))
        .arg(micros % 1000000, 6, 10, QChar(u'0'))
        .arg(extension);
}

void make_writable(const QString& folder) {
    auto refuse = [&](const QString& reason) {
        return UserError(
            QStringLiteral("Yedek klasörüne yazılamıyor: %1 (%2)").arg(folder, reason));
    };
    if (!QDir().mkpath(folder)) throw refuse(QStringLiteral("klasör oluşturulamadı"));
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
    if (!probe.open()) throw refuse(probe.errorString());
    if (probe.write("KORVA", 5) != 5 || !probe.flush()) throw refuse(probe.errorString());
    probe.close();
}

QString replace_file(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(QFileInfo(from).filesystemAbsoluteFilePath(),
                            QFileInfo(to).filesystemAbsoluteFilePath(), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

void rotate(const QString& folder, const QString& prefix, const QString& extension, int keep) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    QFileInfoList files =
        dir.entryInfoList({prefix + QStringLiteral("_*") + extension}, QDir::Files, QDir::Name);
    const QString unfinished = QStringLiteral(".partial") + extension;
    files.removeIf([&](const QFileInfo& file) { return file.fileName().endsWith(unfinished); });
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (qsizetype oldest = 0; files.size() - oldest > keep; ++oldest) {
        const QString path = files[oldest].absoluteFilePath();
        if (!QFile::remove(path)) {
            log::warning(QStringLiteral("Could not remove old automatic backup: %1").arg(path));
            return;
        }
        log::info(QStringLiteral("Rotated out old automatic backup: %1").arg(path));
    }
}

QFileInfoList backup_files(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.backup")}, QDir::Files,
                                      QDir::Name | QDir::Reversed);
}

PartialFile::~PartialFile() {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString path = path_ + QString::fromLatin1(suffix);
        if (QFile::exists(path)) QFile::remove(path);
    }
}

}  // namespace zembra::backup_files
