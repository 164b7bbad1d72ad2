#pragma once

#include <QString>
#include <QStringList>

// The data folder of an older version, or one the user copied in, may still be open to every
// account on the computer. At each start both programs close what is theirs in it.
namespace zembra::data_privacy {

struct Summary {
    int tightened = 0;
    // "path (reason)" of each entry the system refused to change.
    QStringList refused;
};

// Takes from group and others the access to the data folder, to the program's own files in it
// (the data file with its journals, the lock files, the reminder marker) and to the program's
// subfolders (logs, images, migration snapshots, backups) with the files directly inside them.
// Nothing else is walked; symbolic links are never followed.
Summary tighten(const QString& data_dir);

// `tighten`, then one log line when anything was tightened or refused.
void tighten_and_log(const QString& data_dir);

}  // namespace zembra::data_privacy
