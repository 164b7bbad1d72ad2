/*
 * Closes the program's data folder to other accounts, entry by entry, from two fixed lists of
 * files and folders. tighten walks the lists and gathers the outcomes in a Summary, and
 * tighten_and_log turns that into at most one log line. An entry that cannot be changed is
 * recorded and the walk goes on.
 */
#include "core/data_privacy.h"

#include "core/config.h"
#include "core/log.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

namespace zembra::data_privacy {
namespace {

// The program's files directly in the data folder.
QStringList own_files() {
    QStringList names;
    // The -wal and -journal files hold pages of the data file, so they need the same protection as
    // the file itself.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        names << config::DB_NAME + QLatin1String(suffix);
    names << QStringLiteral("application.lock") << QStringLiteral("reminder_agent.lock")
          << QStringLiteral("pending_reminder.json");
    return names;
}

// The program's folders inside the data folder; the files directly in each are its own too.
const QStringList OWN_FOLDERS = {
    QStringLiteral("logs"),
    QStringLiteral("assets"),
    QStringLiteral("migration-backups"),
    QStringLiteral("Yedekler"),
    QStringLiteral("Yedekler/Excel"),
    QStringLiteral("fallback-backups"),
    QStringLiteral("safety-backups"),
};

void tighten_one(const QString& path, Summary& summary) {
    // An outcome that is neither tightened nor failed leaves the summary as it was.
    const platform::TighteningResult result = platform::make_private(path);
    if (result.outcome == platform::Tightening::tightened) ++summary.tightened;
    if (result.outcome == platform::Tightening::failed)
        summary.refused << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(path),
                                                         result.reason);
}

// A folder reached through a symbolic link is left as it is, and so is everything in it.
bool is_real_folder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

}  // namespace

Summary tighten(const QString& data_dir) {
    Summary summary;
    // The data folder itself is the one the user named, link or not.
    const QString root = QFileInfo(data_dir).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, and then nothing is touched.
    if (root.isEmpty()) return summary;
    tighten_one(root, summary);
    const QDir folder(root);
    for (const QString& name : own_files()) tighten_one(folder.filePath(name), summary);
    for (const QString& name : OWN_FOLDERS) {
        const QString path = folder.filePath(name);
        // isSymLink looks only at the last part of a path. Yedekler/Excel would pass as a real
        // folder even if Yedekler were a link, so the parent of a nested name is tested too.
        if (!is_real_folder(path) ||
            (name.contains(u'/') && !is_real_folder(QFileInfo(path).path())))
            continue;
        tighten_one(path, summary);
        for (const QString& file :
             QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
            tighten_one(QDir(path).filePath(file), summary);
    }
    return summary;
}

void tighten_and_log(const QString& data_dir) {
    const Summary summary = tighten(data_dir);
    const QString where = QDir::toNativeSeparators(QDir(data_dir).absolutePath());
    // Refusals win: one warning carries both the count and the refused entries. With nothing
    // tightened and nothing refused the log stays quiet.
    if (!summary.refused.isEmpty())
        log::warning(QStringLiteral("Data folder %1: access of other accounts removed from %2 "
                                    "entries; could not be changed: %3")
                         .arg(where)
                         .arg(summary.tightened)
                         .arg(summary.refused.join(QStringLiteral(", "))));
    else if (summary.tightened > 0)
        log::info(QStringLiteral("Data folder %1: access of other accounts removed from %2 entries")
                      .arg(where)
                      .arg(summary.tightened));
}

}  // namespace zembra::data_privacy
