#pragma once

#include "core/database.h"

#include <QString>

struct sqlite3;

namespace zembra::sqlite_copy {

// Opens a file for reading only, through SQLite's URI form: "immutable=1" when no
// write-ahead log with content lies beside it (nothing is locked or created), else "mode=ro".
SqliteHandle open_read_only(const QString& path);

// Copies the whole database of `source` into `target`, replacing its content, in one step of
// the online backup interface. Throws DatabaseError.
void copy(sqlite3* source, sqlite3* target);

// Copies the whole database of `source` into a new file at `path`. The copy is left in
// rollback-journal mode, so that it is one file standing alone, and closed. The new file is
// open to its owner only.
void copy_to_file(sqlite3* source, const QString& path);

}  // namespace zembra::sqlite_copy
