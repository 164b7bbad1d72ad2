#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace zembra {

// `--backup [FOLDER] [--keep N]`: one checked backup without any window; without a folder into
// the program's own backup folder; then the newest `keep` copies of its kind stay there.
struct BackupRequest {
    std::optional<QString> folder;
    int keep;
};

struct CommandLine {
    QString data_dir;  // the data folder of this run
    std::optional<BackupRequest> backup = std::nullopt;
    // The evidence folder of the acceptance run; present when the run replaces the program.
    std::optional<QString> smoke_test = std::nullopt;
};

// What the process should do instead of running: print `text` and end with `status`
// (help: 0; an unknown option or a missing value: 2, with the usage text).
struct EarlyExit {
    int status;
    QString text;
};

// Reads the arguments of ZEMBRA (the first one is the program). Parsing needs no
// application object, so it can come first.
std::variant<CommandLine, EarlyExit> parse_command_line(const QStringList& arguments,
                                                        const QString& default_data_dir);

}  // namespace zembra
