#include "backup/backup.h"

#include "backup/backup_files.h"
#include "backup/safety_backup.h"
#include "backup/sqlite_copy.h"
#include "backup/validation.h"
#include "core/database.h"
#include "core/error.h"
#include "core/json.h"
#include "core/log.h"
#include "core/service.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace zembra {
namespace {

const QString NOTHING_CHANGED =
    QStringLiteral("Geri yükleme yapılamadı; verileriniz değiştirilmedi.");
const QString DISK_FULL = QStringLiteral(
    "Diskte yeterli boş yer olmadığı için geri yükleme yapılamadı; verileriniz değiştirilmedi. "
    "Diskte yer açıp yeniden deneyin.");

bool same_file(const QString& a, const QString& b) {
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString refusal_for(const DatabaseError& error) {
    if ((error.code() & 0xFF) == SQLITE_FULL) return DISK_FULL;
    return NOTHING_CHANGED + u' ' + database_failure_sentence(error.code());
}

int page_size(sqlite3* handle) {
    Connection c(handle);
    const int size = static_cast<int>(c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong());
    c.clear_cache();
    return size;
}

// The online copy into the live file, which is in write-ahead-log mode, cannot change that
// file's page size. A staged copy with other pages is rebuilt with the live size first; it is
// still in rollback-journal mode here, where VACUUM may change the size.
void match_page_size(const QString& staged_path, int live_size) {
    const SqliteHandle staged = open_sqlite(staged_path, SQLITE_OPEN_READWRITE);
    if (page_size(staged.get()) == live_size) return;
    Connection c(staged.get());
    c.script(QStringLiteral("PRAGMA page_size=%1; VACUUM;").arg(live_size));
    c.clear_cache();
}

}  // namespace

// The backup is staged in a folder of its own and brought to the current schema there, so
// that nothing touches the live data before the last, single copy.
void Backups::stage_and_copy(const QString& source) {
    QTemporaryDir staging(QDir(data_folder()).filePath(QStringLiteral("restore-XXXXXX")));
    if (!staging.isValid())
        throw UserError(
            QStringLiteral("Geri yükleme klasörü oluşturulamadı: %1").arg(staging.errorString()));
    const QString staged_path = staging.filePath(QStringLiteral("staged.sqlite3"));
    sqlite3* live = service_.db().connection().handle();
    {
        const SqliteHandle backup = sqlite_copy::open_read_only(source);
        sqlite_copy::copy_to_file(backup.get(), staged_path);
    }
    match_page_size(staged_path, page_size(live));
    Database staged(staged_path);
    validate_backup(staged_path);
    sqlite_copy::copy(staged.connection().handle(), live);
    staged.close();
}

// Once the live data is the backup's, the restore has happened: what follows is recorded as
// well as it can be, and a failure of it is logged, never reported as a failed restore.
void Backups::record_restore(const QString& source, const QString& safety,
                             const QString& initiated_by) noexcept {
    service_.sign_out();
    try {
        service_.db().transaction([&](Connection& c) {
            _audit_row(
                c, std::nullopt, QStringLiteral("Yedek geri yüklendi"), QStringLiteral("backup"),
                std::nullopt,
                Json::object(
                    {{"source", source}, {"safety", safety}, {"initiated_by", initiated_by}}));
        });
    } catch (const std::exception& error) {
        log::failure(QStringLiteral("Restore completed, but its audit row was not written"), error);
    }
    log::info(QStringLiteral("Restore completed from %1, safety copy %2").arg(source, safety));
}

QString Backups::restore(const QString& source) {
    service_.admin();
    const QString checked = validate(source);
    const QString live = QFileInfo(service_.db().path()).canonicalFilePath();
    if (same_file(checked, live))
        throw UserError(QStringLiteral("Canlı veritabanı yedek olarak seçilemez."));

    const QString safety =
        create(QDir(data_folder()).filePath(QStringLiteral("safety-backups")), PRE_RESTORE_PREFIX);
    const QString initiated_by = service_.user() ? service_.user()->text("username") : QString();
    try {
        stage_and_copy(checked);
    } catch (const DatabaseError& error) {
        log::failure(
            QStringLiteral("Restore from %1 stopped before the live data changed").arg(checked),
            error);
        throw UserError(refusal_for(error));
    }
    record_restore(checked, safety, initiated_by);
    return safety;
}

}  // namespace zembra
