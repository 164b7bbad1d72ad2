#include "backup/sqlite_copy.h"

#include "core/error.h"
#include "core/private_sqlite.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace zembra::sqlite_copy {

SqliteHandle open_read_only(const QString& path) {
    // Without a write-ahead log that holds pages, the file alone is the whole database: opened
    // as immutable, SQLite neither locks it nor creates the log's companion files, so nothing
    // appears beside it and a read-only medium serves as well. A log with content is part of
    // the database and is read the ordinary way.
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool alone = !log.exists() || (log.isFile() && log.size() == 0);
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                        (alone ? QStringLiteral("?immutable=1") : QStringLiteral("?mode=ro"));
    return open_sqlite(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

void copy(sqlite3* source, sqlite3* target) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (backup == nullptr) {
        check(target, sqlite3_errcode(target));
        throw DatabaseError(SQLITE_ERROR, QString::fromUtf8(sqlite3_errmsg(target)));
    }
    const int step = sqlite3_backup_step(backup, -1);
    // finish releases the backup object in every case and reports the step's failure.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE && step != SQLITE_OK) check(target, step);
    check(target, finish);
}

void copy_to_file(sqlite3* source, const QString& path) {
    const SqliteHandle target = create_private_sqlite(path);
    copy(source, target.get());
    check(target.get(),
          sqlite3_exec(target.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr));
}

}  // namespace zembra::sqlite_copy
