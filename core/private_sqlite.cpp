#include "core/private_sqlite.h"

#include "core/log.h"
#include "platform/private_files.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace zembra {

SqliteHandle create_private_sqlite(const QString& path) {
    if (!platform::create_private_file(path) && QFileInfo(path).isFile()) {
        const platform::TighteningResult result = platform::make_private(path);
        if (result.outcome == platform::Tightening::failed)
            log::warning(QStringLiteral("Copy not made private: %1 (%2)").arg(path, result.reason));
    }
    return open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace zembra
