#include "backup/safety_backup.h"

#include "backup/backup.h"
#include "backup/backup_files.h"

#include <QFileInfo>

namespace zembra {

QString safety_backup(Backups& backups, const QString& prefix, int keep) {
    const QString written = backups.create(std::nullopt, prefix);
    // The pattern prefix + "_*" also takes the fallback copies (prefix + "_YEREL_...") that
    // share the folder.
    backup_files::rotate(QFileInfo(written).absolutePath(), prefix, QStringLiteral(".backup"),
                         keep);
    return written;
}

}  // namespace zembra
