#pragma once

#include "core/files.h"

#include <QFileInfoList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zembra::backup_files {

// Name of a file written now: prefix, "_", local time as YYYY-MM-DD_HHMMSS_ffffff, extension.
QString stamped_name(const QString& prefix, const QString& extension);

// Creates the folder with its parents and proves that a file can be written in it, or throws
// UserError naming the folder.
void make_writable(const QString& folder);

// The backups end through the one replace-and-sync of every file the program writes whole.
using files::replace_file;

// Leftovers of the program's own work that a killed process never removed are this old (by
// their last change) before they may go: nothing the program writes takes that long, so none
// of them can still be being written by a running copy.
inline constexpr qint64 STALE_AFTER_SECONDS = 24 * 3600;

// Removes from `folder` the stale leftovers of killed processes: unfinished copies
// ("*_YYYY-MM-DD_HHMMSS_ffffff.partial" with SQLite's companion files, and ".partial.xlsx")
// and restore staging folders ("restore-" and a random suffix) in which nothing changed for
// STALE_AFTER_SECONDS. Failures are logged; they never stop the caller.
void remove_stale_leftovers(const QString& folder);

// Removes from the data folder every restore staging folder ("restore-" and a random suffix),
// whatever its age. Only the main program that holds the data folder's lock restores, so a
// caller holding that lock knows each of them to be a leftover of a run that was killed.
// Failures are logged; they never stop the caller.
void remove_restore_staging(const QString& data_folder);

// Keeps the newest `keep` files of `folder` named prefix + "_" + anything + extension, deleting
// the ones with the oldest modification time. Files ending in ".partial" + extension are
// unfinished writes and neither count nor go.
void rotate(const QString& folder, const QString& prefix, const QString& extension, int keep);

// What thinning a folder did: the files deleted, and why one could not be (empty when none
// failed). Thinning stops at the first file it cannot delete.
struct Thinned {
    QStringList removed;
    QString failure;
};

// Keeps `keep` files named exactly prefix + "_YYYY-MM-DD_HHMMSS_ffffff" + extension in the
// folder of `newest`: `newest` itself, which always stays whatever its name says, and the others
// whose names give the latest times; deletes the rest, oldest first. The time in the name
// decides, not the modification time, which copying a folder around changes. Symbolic links
// and folders of such a name neither count nor go, and neither does any other name.
Thinned keep_newest_stamped(const QString& newest, const QString& prefix, const QString& extension,
                            int keep);

// Finished database backups of a folder (".backup" only), newest name first. Unfinished
// ".partial" files never appear here.
QFileInfoList backup_files(const QString& folder);

// Removes a file written under a temporary name, with SQLite's companion files, when the
// object goes out of scope: whatever failed, no half-written file stays behind. Once the file
// has been moved to its final name there is nothing left to remove.
class PartialFile {
  public:
    explicit PartialFile(QString path) : path_(std::move(path)) {}
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const QString& path() const { return path_; }

  private:
    QString path_;
};

}  // namespace zembra::backup_files
