#pragma once

#include <QString>

namespace zembra {

class Backups;

// The copy written before a customer is deleted with everything that hangs on it.
inline const QString PRE_DELETE_PREFIX = QStringLiteral("PRE_DELETE_CARI");
inline constexpr int MAX_SAFETY_BACKUPS = 5;

// Writes a safety copy of the data file with `prefix` (the backup folder, else the local
// fallback, as every backup), then keeps only the newest `keep` copies of that prefix in the
// folder it went to. Each copy is the whole file, so copies nothing removed would fill the
// disk of a shop that deletes often. Returns the new file's path; fails as `create` does, and
// then nothing is removed.
QString safety_backup(Backups& backups, const QString& prefix, int keep = MAX_SAFETY_BACKUPS);

}  // namespace zembra
