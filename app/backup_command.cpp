/*
 * Takes one backup from the command line and turns the outcome into an exit status. The work
 * itself is done by unattended::take_backup, which returns what was written or throws. Standard
 * output carries only the path of the new file, while warnings and errors go to standard error, so
 * a script can read the path without filtering.
 */
#include "app/backup_command.h"

#include "backup/backup.h"
#include "backup/folders.h"
#include "backup/unattended.h"
#include "core/config.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace zembra {

const QString BACKUP_HELP = QStringLiteral(
    "Take a verified backup of the data file into FOLDER (default: the program's own backup "
    "folder) without opening a window, also while the program is open, and print the path of "
    "the file written. Exit status: 0 verified backup written; 1 unexpected failure; 2 bad "
    "arguments; 3 no data file in the data folder; 4 the backup could not be written; 5 the "
    "backup failed verification and was deleted.");

// The default in the text comes from the same constant that parse_command_line falls back on, so
// the two change together.
const QString KEEP_HELP =
    QStringLiteral(
        "With --backup: once the new backup passed verification, keep only the newest N backups "
        "named like the ones this command writes (KORVA_CARI_YYYY-MM-DD_HHMMSS_ffffff.backup, the "
        "newest by the time in the name) in its folder and delete the older ones; other files, "
        "other backups and links are never touched. N is a whole number of at least 1; "
        "default %1, as many as the automatic backups kept.")
        .arg(MAX_AUTO_DB_BACKUPS);

namespace {

void print(std::FILE* stream, const QString& text) {
    // The converted bytes are a temporary that lives until the end of this statement, so
    // constData() stays valid during the call.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// The switch has no default label; a value outside the listed kinds falls through to UNEXPECTED.
int status_of(unattended::Failure kind) {
    switch (kind) {
        case unattended::Failure::no_data_file:
            return backup_exit::NO_DATA_FILE;
        case unattended::Failure::copy_failed:
            return backup_exit::COPY_FAILED;
        case unattended::Failure::not_verified:
            return backup_exit::NOT_VERIFIED;
    }
    return backup_exit::UNEXPECTED;
}

}  // namespace

// Creates its own QCoreApplication, so no other application object may exist at the time of the
// call. argc is a reference because Qt keeps referring to it for as long as that object lives.
int run_backup_command(int& argc, char** argv, const QString& data_dir,
                       const std::optional<QString>& folder, int keep) {
    // Only for the folder rules of an installed program: no window, no widgets.
    const QCoreApplication application(argc, argv);
    const QString data_file = QDir(data_dir).filePath(config::DB_NAME);
    try {
        const unattended::Written written =
            unattended::take_backup(data_file, folder, folders::backup_program_folder(), keep);
        print(stdout, QDir::toNativeSeparators(written.file));
        // Both warnings concern work around a backup that was itself verified, so the status stays
        // 0. If an old backup cannot be deleted, the caller still gets the new path, plus a line
        // on standard error.
        if (!written.not_recorded.isEmpty())
            print(stderr, QStringLiteral("Uyarı: yedek doğrulandı, ancak veri dosyasına "
                                         "kaydedilemedi: ") +
                              written.not_recorded);
        if (!written.not_removed.isEmpty())
            print(stderr,
                  QStringLiteral("Uyarı: yedek doğrulandı, ancak eski bir yedek silinemedi: ") +
                      QDir::toNativeSeparators(written.not_removed));
        return backup_exit::VERIFIED;
    } catch (const unattended::BackupFailure& failure) {
        print(stderr, failure.message());
        return status_of(failure.kind());
    } catch (const std::exception& failure) {
        print(stderr, QStringLiteral("Beklenmeyen hata: ") + failure_message(failure));
        return backup_exit::UNEXPECTED;
    }
}

}  // namespace zembra
