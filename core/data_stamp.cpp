#include "core/data_stamp.h"

#include <sqlite3.h>

namespace zembra {

DataStamp data_stamp(Connection& connection) {
    // data_version ignores the connection's own commits, which the change counter covers.
    return {connection.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(),
            static_cast<qint64>(sqlite3_total_changes64(connection.handle()))};
}

}  // namespace zembra
