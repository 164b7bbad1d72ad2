#pragma once

#include <QFileInfoList>
#include <QString>

#include <utility>

namespace zembra::backup_files {

// Name of a file written now: prefix, "_", local time as YYYY-MM-DD_HHMMSS_ffffff, extension.
QString stamped_name(const QString& prefix, const QString& extension);

// Creates the folder with its parents and proves that a file can be written in it, or throws
// UserError naming the folder.
void make_writable(const QString& folder);

// Moves `from` onto `to`, replacing a file of that name in one step. Returns the reason of a
// failure, or empty text.
QString replace_file(const QString& from, const QString& to);

// Keeps the newest `keep` files of `folder` named prefix + "_" + anything + extension, deleting
// the ones with the oldest modification time. Files ending in ".partial" + extension are
// unfinished writes and neither count nor go.
void rotate(const QString& folder, const QString& prefix, const QString& extension, int keep);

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
