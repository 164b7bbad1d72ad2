#include "core/private_sqlite.h"

#include "core/log.h"
#include "platform/private_files.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace zembra {

SqliteHandle create_private_sqlite(const QString& path) {
    // A disk without permissions (a memory stick) still takes the copy; the log says so.
    QString refused;
    if (!platform::create_private_file(path, &refused) && QFileInfo(path).isFile()) {
        const platform::TighteningResult result = platform::make_private(path);
        if (result.outcome == platform::Tightening::failed) refused = result.reason;
    }
    if (!refused.isEmpty())
        log::warning(QStringLiteral("Copy not made private: %1 (%2)").arg(path, refused));
    return open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace zembra
