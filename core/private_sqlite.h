#pragma once

#include "core/database.h"

#include <QString>

namespace zembra {

// Opens a new database file for a copy to be written into. The file is made open to its owner
// only before SQLite writes anything, so that its journals take the same permissions; a file
// of that name left behind is taken as it is, but closed to others first. Throws
// DatabaseError. Never meant for the live data file.
SqliteHandle create_private_sqlite(const QString& path);

}  // namespace zembra
