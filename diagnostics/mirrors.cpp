// The places outside the data folder where copies of the data file are known to appear: the
// sandbox mirrors, the redirection store and the home fallback folder.
#include "core/config.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/found_file.h"
#include "diagnostics/paths.h"
#include "platform/storage.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace zembra::diagnostics {
namespace {

// The path below its drive: after the drive's colon, without leading separators.
QString below_drive(const QString& path) {
    // "C:\Data\x.db" gives "Data\x.db"; a path without a colon only loses its leading separators,
    // so "/home/a" gives "home/a". The result has to be relative, because QDir::filePath returns
    // an absolute argument unchanged and the mirror folder would drop out.
    const qsizetype colon = path.indexOf(u':');
    QString rest = colon < 0 ? path : path.mid(colon + 1);
    while (rest.startsWith(u'/') || rest.startsWith(u'\\')) rest.remove(0, 1);
    return rest;
}

// A depth-first walk whose count of names is shared by all folders it enters, so the limit holds
// for the whole tree and not for each folder. One object serves one walk: nothing resets the count
// or the matches.
class StoreWalk {
  public:
    explicit StoreWalk(int limit) : limit_(limit) {}

    // Looks at the names of `folder`, then walks into its sub-folders; false once the limit
    // of names is passed.
    bool visit(const QString& folder, int depth) {
        // The base is depth 0, so folders at depths 0 to VIRTUALSTORE_DEPTH - 1 are listed. True
        // here means "go on": a branch that is too deep, or unreadable below, must not end the
        // walk over its siblings.
        if (depth >= VIRTUALSTORE_DEPTH) return true;
        const QDir dir(folder);
        if (!dir.isReadable()) return true;
        const QDir::Filters hidden = QDir::Hidden | QDir::System;
        const QFileInfoList folders =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | hidden, QDir::Unsorted);
        const QFileInfoList files = dir.entryInfoList(QDir::Files | hidden, QDir::Unsorted);
        // All names of this folder are looked at before any sub-folder is entered, so matches near
        // the top are found before a large branch can use up the limit.
        for (const QFileInfoList* group : {&folders, &files})
            for (const QFileInfo& entry : *group)
                if (!look_at(entry)) return false;
        // Links are not entered, which keeps the walk inside the tree and free of loops. The name
        // of the link itself was already looked at above.
        for (const QFileInfo& sub : folders)
            if (!sub.isSymLink() && !visit(sub.filePath(), depth + 1)) return false;
        return true;
    }

    StoreSignal signal() const { return {found_, matches_}; }

  private:
    bool look_at(const QFileInfo& entry) {
        // With a limit of 3 the first three names are compared, and the fourth ends the walk
        // without being compared.
        if (++names_ > limit_) return false;
        if (is_own_name(entry.fileName())) {
            found_ = true;
            // The flag is set for each match, but the list stops growing at VIRTUALSTORE_MATCHES.
            if (matches_.size() < VIRTUALSTORE_MATCHES)
                matches_.append(paths::shown(entry.filePath()));
        }
        return true;
    }

    int limit_;
    int names_ = 0;
    bool found_ = false;
    QStringList matches_;
};

QString folded(QString name) {
    name.replace(QChar(0x130), u'i');  // İ, which lower-casing would give a dot of its own
    name = name.toLower();
    name.remove(QChar(0x307));
    return name;
}

}  // namespace

std::optional<FoundFile> found_file(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    const QDateTime changed = info.lastModified();
    if (!changed.isValid()) return std::nullopt;
    // Milliseconds become seconds with a fraction: 1500 gives 1.5.
    return FoundFile{paths::shown(info.absoluteFilePath()), info.size(),
                     static_cast<double>(changed.toMSecsSinceEpoch()) / 1000.0};
}

Mirrors vtroot_mirrors(const QString& expected, const QString& root) {
    if (!QFileInfo(root).isDir()) return {};
    // From here on the root counts as present, even when it cannot be read or holds no copy; only
    // a missing root returns the default value.
    Mirrors result{true, {}};
    const QDir top(root);
    if (!top.isReadable()) return result;
    const QString relative = below_drive(expected);
    // Each folder directly under the root is taken as one volume, and the same relative path is
    // tried in each: for "C:\D\x.db" that is <root>/<volume>/D/x.db.
    for (const QFileInfo& volume :
         top.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (const std::optional<FoundFile> mirror =
                found_file(QDir(volume.filePath()).filePath(relative)))
            result.matches.push_back(*mirror);
    }
    return result;
}

bool is_own_name(const QString& name) {
    // Entries must be in folded form, lower case with a plain i, because they are compared with
    // the folded name.
    static const std::array<QString, 10> own = {QStringLiteral("korva-cari"),
                                                QStringLiteral("korva"),
                                                QStringLiteral("cari.sqlite3"),
                                                QStringLiteral("cari.sqlite3-wal"),
                                                QStringLiteral("cari.sqlite3-shm"),
                                                QStringLiteral("cari.sqlite3-journal"),
                                                QStringLiteral("zembra"),
                                                QStringLiteral("zembra.exe"),
                                                QStringLiteral("korva_cari_reminder"),
                                                QStringLiteral("korva_cari_reminder.exe")};
    const QString name_folded = folded(name);
    // Backup copies and Excel copies carry the program's prefix with a time stamp.
    if (name_folded.startsWith(QStringLiteral("korva_cari_"))) return true;
    return std::find(own.begin(), own.end(), name_folded) != own.end();
}

StoreSignal virtualstore_signal(const std::optional<QString>& base, int limit) {
    if (!base || !QFileInfo(*base).isDir()) return {};
    StoreWalk walk(limit);
    // The result is not needed: a walk cut short by the limit still reports what it had found up
    // to then.
    walk.visit(*base, 0);
    return walk.signal();
}

std::vector<FoundFile> find_candidate_databases(const QString& expected, const QString& file_name) {
    const QString data_file = paths::canonical(expected);
    QStringList places;
    for (const FoundFile& mirror :
         vtroot_mirrors(data_file, platform::sandbox_mirror_root()).matches)
        places.append(mirror.path);
    places.append(QDir(QDir(QDir::homePath()).filePath(config::APP_ID)).filePath(file_name));

    std::vector<FoundFile> found;
    QStringList seen;
    // Places are compared in canonical form, so two spellings or links that lead to one file are
    // listed once, and the data file in use is left out of its own list of copies. Mirrors come
    // first and the home folder last.
    for (const QString& place : places) {
        const QString canonical = paths::canonical(place);
        const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const QString& earlier) {
            return paths::same(earlier, canonical);
        });
        if (repeated || paths::same(canonical, data_file)) continue;
        seen.append(canonical);
        if (std::optional<FoundFile> copy = found_file(place)) found.push_back(*copy);
    }
    return found;
}

}  // namespace zembra::diagnostics
