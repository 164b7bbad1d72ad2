#pragma once

// Whether the data the user sees is the data the program writes: sandboxed or redirected data
// folders, stray copies of the data file, a second installation folder, and a write-read probe
// of a folder. Every check only reports: none moves, repairs or opens a found copy, and the
// only files written are its own probe files, deleted again. Every check is bounded.

#include "core/config.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zembra {
class Database;
}

namespace zembra::diagnostics {

inline constexpr int WARNING_THROTTLE_DAYS = 7;
inline const QString ENVIRONMENT_WARNING_KEY = QStringLiteral("last_environment_warning");
// The walk of the redirection store: names looked at, folder depth, matches kept.
inline constexpr int VIRTUALSTORE_LIMIT = 2000;
inline constexpr int VIRTUALSTORE_DEPTH = 4;
inline constexpr int VIRTUALSTORE_MATCHES = 20;
inline const QByteArray PROBE_PAYLOAD = QByteArrayLiteral("KORVA-HEALTHCHECK");

extern const QString SANDBOX_MESSAGE;

struct Redirection {
    bool checked = false;    // the real path could be obtained
    bool suspected = false;  // and it is another place than the expected one
    std::optional<QString> real_path;
    QString expected_path;
};

// A mirror of the data file or another copy of it.
struct FoundFile {
    QString path;
    qint64 size = 0;
    double modified = 0;  // seconds since the Unix epoch
};

struct InstallConflict {
    QString running_from;   // folder of the running executable
    QString registered_as;  // folder the installer's record names
};

struct Report {
    Redirection redirection;
    bool sandboxed = false;
    bool vtroot_present = false;
    std::vector<FoundFile> vtroot_matches;
    bool virtualstore_present = false;
    QStringList virtualstore_matches;
    std::vector<FoundFile> candidates;
    bool data_write_ok = false;
};

struct Mirrors {
    bool present = false;
    std::vector<FoundFile> matches;
};

struct StoreSignal {
    bool found = false;
    QStringList matches;
};

// Every check on the data file and its folder; file-system errors never make it fail.
Report collect(const QString& db_path, const QString& data_dir);

// Compares where the system really keeps the file with where it is expected.
Redirection detect_redirection(const QString& path);
// The comparison itself: the expected path (canonical) and the final path, if any. The
// expected path's mount is resolved as the final path's was, and letter case and trailing
// separators do not count.
Redirection compare_paths(const QString& expected, const std::optional<QString>& real);

// Mirrors of `expected` (canonical) in the per-volume folders at the top of `root`.
Mirrors vtroot_mirrors(const QString& expected, const QString& root);
// Entries with one of this program's own names in the redirection store, at most
// VIRTUALSTORE_DEPTH levels down and after at most `limit` names.
StoreSignal virtualstore_signal(const std::optional<QString>& base, int limit = VIRTUALSTORE_LIMIT);
// A name this program gives its folders and files (its data folder, data file, programs),
// in any letter case; a name that merely contains one of them is not.
bool is_own_name(const QString& name);

// Other copies of the data file where they are known to appear: the sandbox mirrors and the
// home fallback data folder. Their contents are never opened.
std::vector<FoundFile> find_candidate_databases(const QString& expected,
                                                const QString& file_name = config::DB_NAME);

// A copy of the program running from another folder than the installer's record names;
// absent in a build that does not run as the installed program (`running_from` absent), or
// without a record.
std::optional<InstallConflict> detect_multiple_install_locations();
std::optional<InstallConflict> detect_multiple_install_locations(
    const std::optional<QString>& running_from);

// Writes, reads back and deletes a probe file in `folder`, creating the folder when missing.
bool write_read_test(const QString& folder);
// The probe of the backup folder: a folder that does not exist is reported as failed and not
// created, since it may be a removed drive whose letter another medium now has.
bool check_backup_folder(const QString& folder);

// The start-up warning is shown at most once in WARNING_THROTTLE_DAYS.
bool should_warn(Database& db);
void mark_warned(Database& db);
QString get_setting(Database& db, const QString& key, const QString& fallback = QString());
void set_setting(Database& db, const QString& key, const QString& value);

}  // namespace zembra::diagnostics
