#pragma once

// Files and folders that only their owner may open. The data file holds the PIN hashes, and
// its copies, the backups and the logs are as telling: a four-digit PIN falls to an offline
// search within minutes once another account on the computer can read one of them. Documents
// that the user saves (reports, exports) are not made here and keep the usual permissions.
// One implementation file per system; on Windows it would set the owner-only access list.

#include <QString>

namespace zembra::platform {

// Creates the folder with any missing parents. Folders made here are open to the owner only;
// folders that already exist keep their permissions, so a backup folder the user chose stays
// as shared as the user made it. False when the path is no folder afterwards.
bool create_private_folder(const QString& path);

// Creates a new, empty file open to its owner only, for a writer (SQLite, the workbook
// writer, QFile) that then fills it and keeps its permissions. False when anything of that name
// exists already or the file cannot be created. A file system without permissions (FAT, as on
// many memory sticks) still gets the file: then `refused`, when given, receives the system's
// reason. Never meant for the live data file, of which this process must not open a descriptor
// of its own.
bool create_private_file(const QString& path, QString* refused = nullptr);

enum class Tightening {
    unchanged,   // already open to the owner only
    tightened,   // group and others lost their access
    left_alone,  // missing, a symbolic link, no file or folder, another owner's, a shared folder
    failed,      // the system refused (a FAT disk, a read-only medium); see `reason`
};

struct TighteningResult {
    Tightening outcome = Tightening::unchanged;
    QString reason;
};

// Takes from group and others every access to an existing file or folder, without opening
// it. A symbolic link is never followed; entries owned by another account and shared folders
// (those with the sticky bit, such as the system's temporary folder) are left alone.
TighteningResult make_private(const QString& path);

}  // namespace zembra::platform
