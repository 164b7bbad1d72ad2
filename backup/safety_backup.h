#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace zembra {

class Backups;

// Prefixes of the copies written before an operation that changes data in bulk.
inline const QString PRE_DELETE_PREFIX = QStringLiteral("PRE_DELETE_CARI");
inline const QString PRE_IMPORT_PREFIX = QStringLiteral("PRE_IMPORT");
inline const QString DEMO_CLEARING_PREFIX = QStringLiteral("DEMO_TEMIZLIK_ONCESI");
inline const QString PIN_RECOVERY_PREFIX = QStringLiteral("PIN_RECOVERY");
inline const QString PRE_RESTORE_PREFIX = QStringLiteral("RESTORE_ONCESI");

// Each safety prefix with what its copies were taken for, as the user reads it.
const std::vector<std::pair<QString, QString>>& safety_purposes();

// A safety copy younger than this is never removed by the program: it may be the only copy of
// what its operation removed, even with automatic backups off.
inline constexpr qint64 SAFETY_KEEP_DAYS = 90;
inline const QString SAFETY_BUDGET_KEY = QStringLiteral("safety_backup_budget_bytes");
inline constexpr qint64 DEFAULT_SAFETY_BUDGET_BYTES = qint64(2) * 1024 * 1024 * 1024;

// Writes a safety copy of the data file with `prefix` (the backup folder, else the local
// fallback, as every backup), then lets the oldest safety copies go as far as the budget asks
// (Backups::prune_safety_copies). Returns the new file's path; fails as `create` does, and
// then nothing is removed.
QString safety_backup(Backups& backups, const QString& prefix);

}  // namespace zembra
