#pragma once

#include <QString>

#include <optional>

namespace zembra {

// Exit status of `ZEMBRA --backup [FOLDER]`; 0 only for a copy that passed validation.
namespace backup_exit {
inline constexpr int VERIFIED = 0;
inline constexpr int UNEXPECTED = 1;
inline constexpr int BAD_ARGUMENTS = 2;  // as every refused command line
inline constexpr int NO_DATA_FILE = 3;
inline constexpr int COPY_FAILED = 4;
inline constexpr int NOT_VERIFIED = 5;
}  // namespace backup_exit

// The help text of the option, with its exit codes.
extern const QString BACKUP_HELP;

// Help text of `--keep N`.
extern const QString KEEP_HELP;

// Takes one checked backup of the data file of `data_dir` without any window and without the
// program's lock, prints the new file's path on standard output, then keeps only the newest
// `keep` copies of this command's own names in that folder, and gives the exit status.
// Failures are printed in Turkish on standard error.
int run_backup_command(int& argc, char** argv, const QString& data_dir,
                       const std::optional<QString>& folder, int keep);

}  // namespace zembra
