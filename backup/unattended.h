#pragma once

#include "core/error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zembra::unattended {

// Why a backup taken from outside the program could not be given out as trustworthy.
enum class Failure {
    no_data_file,  // the data folder holds no data file
    copy_failed,   // the folder, the data file or the new copy could not be read or written
    not_verified,  // the copy was written but failed the program's validation
};

class BackupFailure : public UserError {
  public:
    BackupFailure(Failure kind, const QString& message) : UserError(message), kind_(kind) {}
    Failure kind() const { return kind_; }

  private:
    Failure kind_;
};

struct Written {
    QString file;  // full path of the verified copy
    // Why the data file could not note the new backup (the copy itself is sound); empty
    // when it did.
    QString not_recorded;
    // Older copies of the same kind deleted after the new one was in place.
    QStringList removed;
    // Why an older copy could not be deleted (the new copy is sound); empty when none failed.
    QString not_removed;
};

// Takes one checked copy of `data_file` into `folder`, or, when absent, into the folder the
// program itself uses (the chosen backup folder, else its default folder). The data file and
// its folder are never created, and no lock of the program is taken or waited for: SQLite's
// online backup reads one consistent state of the file even while the program writes to it.
// The copy gets its final name only after it passed validation; then the data file notes it
// as the program notes its own backups, so that the program counts it too.
// Once it is in place, only the newest `keep` copies with names of this kind stay in that folder
// (the new one always among them; see backup_files::keep_newest_stamped).
// Throws BackupFailure.
Written take_backup(const QString& data_file, const std::optional<QString>& folder,
                    const std::optional<QString>& program_folder, int keep);

}  // namespace zembra::unattended
