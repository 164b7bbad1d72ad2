/*
 * Handles the files around a backup: naming, probing folders, clearing leftovers and thinning old
 * copies. The timestamp from `stamped_name` links these tasks, because the leftover pattern and
 * `keep_newest_stamped` both recognise files by its exact shape; a change to the format has to
 * reach all of them. `rotate` goes by modification time instead. Deletion failures are logged or
 * returned rather than thrown, while `make_writable` throws.
 */
#include "backup/backup_files.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

namespace zembra::backup_files {

QString stamped_name(const QString& prefix, const QString& extension) {
    const qint64 micros = clock::now_microseconds();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    // The remainder is the fraction of the second, padded to six digits: 1000042 microseconds give
    // "000042". Without the padding, names would no longer sort by time.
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
    if (!platform::create_private_folder(folder))
        throw refuse(QStringLiteral("klasör oluşturulamadı"));
    // The template gives the probe a unique name, so it cannot overwrite an existing file, and the
    // object deletes it when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
    if (!probe.open()) throw refuse(probe.errorString());
    // The write may only reach Qt's buffer; the flush brings out an error such as a full disk.
    if (probe.write("KORVA", 5) != 5 || !probe.flush()) throw refuse(probe.errorString());
    probe.close();
}

namespace {

// The newest modification time of a file, or of a folder and everything in it.
QDateTime last_change(const QFileInfo& entry) {
    QDateTime newest = entry.lastModified();
    if (!entry.isDir()) return newest;
    // Rewriting a file deep inside does not update the outer folder's own time, so every entry is
    // looked at. Otherwise a staging folder still in use could seem old.
    QDirIterator inside(entry.absoluteFilePath(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) {
        inside.next();
        newest = std::max(newest, inside.fileInfo().lastModified());
    }
    return newest;
}

const QRegularExpression& staging_name() {
    static const QRegularExpression staging(QStringLiteral("\\Arestore-[A-Za-z0-9]+\\z"));
    return staging;
}

bool is_leftover(const QFileInfo& entry) {
    static const QRegularExpression unfinished(QStringLiteral(
        "\\A.+_\\d{4}-\\d{2}-\\d{2}_\\d{6}_\\d{6}\\.partial(\\.xlsx|-journal|-wal|-shm)?\\z"));
    // Checked first because `isFile` and `isDir` follow links and would describe the target.
    if (entry.isSymLink()) return false;
    if (entry.isFile()) return unfinished.match(entry.fileName()).hasMatch();
    return entry.isDir() && staging_name().match(entry.fileName()).hasMatch();
}

void remove_leftover(const QFileInfo& entry) {
    const QString path = entry.absoluteFilePath();
    const bool removed = entry.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (removed)
        log::info(
            QStringLiteral("Removed a leftover of an interrupted backup or restore: %1").arg(path));
    else
        log::warning(QStringLiteral("Could not remove a leftover: %1").arg(path));
}

QFileInfoList entries_of(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                      QDir::NoDotAndDotDot | QDir::NoSymLinks);
}

}  // namespace

void remove_stale_leftovers(const QString& folder) {
    const QDateTime now = clock::now();
    for (const QFileInfo& entry : entries_of(folder)) {
        // A time in the future (a clock that was wrong) never counts as old.
        if (!is_leftover(entry) || last_change(entry).secsTo(now) < STALE_AFTER_SECONDS) continue;
        remove_leftover(entry);
    }
}

void remove_restore_staging(const QString& data_folder) {
    for (const QFileInfo& entry : entries_of(data_folder))
        if (entry.isDir() && !entry.isSymLink() &&
            staging_name().match(entry.fileName()).hasMatch())
            remove_leftover(entry);
}

void rotate(const QString& folder, const QString& prefix, const QString& extension, int keep) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    QFileInfoList files =
        dir.entryInfoList({prefix + QStringLiteral("_*") + extension}, QDir::Files, QDir::Name);
    // The wildcard would also match unfinished files: with ".xlsx" as extension,
    // "P_S.partial.xlsx" fits "P_*.xlsx".
    const QString unfinished = QStringLiteral(".partial") + extension;
    files.removeIf([&](const QFileInfo& file) { return file.fileName().endsWith(unfinished); });
    // The list arrives sorted by name, and a stable sort keeps that order among files with equal
    // modification times.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    // With 32 files and `keep` at 30, indexes 0 and 1 go. The first failure ends the pass, so no
    // newer copy is deleted while an older one remains.
    for (qsizetype oldest = 0; files.size() - oldest > keep; ++oldest) {
        const QString path = files[oldest].absoluteFilePath();
        if (!QFile::remove(path)) {
            log::warning(QStringLiteral("Could not remove old automatic backup: %1").arg(path));
            return;
        }
        log::info(QStringLiteral("Rotated out old automatic backup: %1").arg(path));
    }
}

Thinned keep_newest_stamped(const QString& newest, const QString& prefix, const QString& extension,
                            int keep) {
    // Prefix and extension are escaped to match literally, and the stamp must follow the prefix at
    // once. "KORVA_CARI" therefore does not catch "KORVA_CARI_OTOMATIK" files, which the wildcard
    // in `rotate` would.
    const QRegularExpression stamped(
        QStringLiteral("\\A%1_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}_[0-9]{6}%2\\z")
            .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(extension)));
    const QFileInfo kept(newest);
    QStringList others;
    for (const QFileInfo& entry : kept.dir().entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        if (entry.isSymLink() || !entry.isFile() || entry.fileName() == kept.fileName()) continue;
        if (stamped.match(entry.fileName()).hasMatch()) others.append(entry.fileName());
    }
    // The stamp has a fixed width, so the order of the names is the order of their times.
    std::sort(others.begin(), others.end());
    // `newest` was left out of the list and takes one place: with `keep` at 4 and 6 others, 6 - 3
    // = 3 are deleted. A `keep` of 0 removes all the others but still not `newest`. A negative
    // excess deletes nothing.
    const qsizetype excess = others.size() - std::max(keep - 1, 0);
    Thinned thinned;
    for (qsizetype oldest = 0; oldest < excess; ++oldest) {
        const QString path = kept.dir().filePath(others[oldest]);
        QFile file(path);
        // Called on an object rather than through the static function, so that `errorString` can
        // give the reason.
        if (!file.remove()) {
            thinned.failure = QStringLiteral("%1 (%2)").arg(path, file.errorString());
            break;
        }
        thinned.removed.append(path);
    }
    return thinned;
}

QFileInfoList backup_files(const QString& folder) {
    // Reversed name order is newest first only among files sharing a prefix; between prefixes, the
    // prefix decides.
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
