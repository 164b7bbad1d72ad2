#include "backup/unattended.h"

#include "backup/backup.h"
#include "backup/backup_files.h"
#include "backup/sqlite_copy.h"
#include "backup/validation.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/json.h"
#include "core/service.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace zembra::unattended {
namespace {

// As long as the program itself waits for the file; its writes are short.
constexpr int BUSY_TIMEOUT_MS = 15000;
const QString BACKUP_EXTENSION = QStringLiteral(".backup");

BackupFailure copy_failure(const QString& message) {
    return BackupFailure(Failure::copy_failed, message);
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Read and write, never create: a missing file is a wrong data folder, not a new one.
SqliteHandle open_data_file(const QString& data_file) {
    if (!QFileInfo(data_file).isFile())
        throw BackupFailure(Failure::no_data_file,
                            QStringLiteral("Veri dosyası bulunamadı: %1").arg(native(data_file)));
    try {
        SqliteHandle handle = open_sqlite(data_file, SQLITE_OPEN_READWRITE);
        sqlite3_busy_timeout(handle.get(), BUSY_TIMEOUT_MS);
        return handle;
    } catch (const DatabaseError& error) {
        throw copy_failure(QStringLiteral("Veri dosyası açılamadı: %1 %2")
                               .arg(native(data_file), failure_message(error)));
    }
}

// The chosen backup folder, empty when none is chosen or the file has no settings to tell.
QString chosen_folder(sqlite3* handle) {
    try {
        Connection c(handle);
        const QString value =
            c.scalar(QStringLiteral("SELECT value FROM settings WHERE key='backup_dir'"))
                .toString();
        c.clear_cache();
        return value;
    } catch (const DatabaseError&) {
        return QString();
    }
}

QString program_backup_folder(sqlite3* handle, const QString& data_file,
                              const std::optional<QString>& program_folder) {
    const QString chosen = chosen_folder(handle);
    if (!chosen.isEmpty()) {
        // A chosen folder on a disk that is gone is not created again on the system disk.
        if (!QFileInfo(chosen).isDir())
            throw copy_failure(
                QStringLiteral("Seçilen yedek klasörü erişilebilir değil: %1").arg(native(chosen)));
        return chosen;
    }
    try {
        return default_backup_folder(QFileInfo(data_file).absolutePath(), program_folder);
    } catch (const UserError& error) {
        throw copy_failure(error.message());
    }
}

QString write_verified_copy(sqlite3* source, const QString& folder) {
    if (!platform::create_private_folder(folder))
        throw copy_failure(QStringLiteral("Yedek klasörü oluşturulamadı: %1").arg(native(folder)));
    backup_files::remove_stale_leftovers(folder);
    const QString target =
        QDir(folder).filePath(backup_files::stamped_name(DEFAULT_DB_PREFIX, BACKUP_EXTENSION));
    const backup_files::PartialFile partial(target.chopped(BACKUP_EXTENSION.size()) +
                                            QStringLiteral(".partial"));
    try {
        sqlite_copy::copy_to_file(source, partial.path());
    } catch (const DatabaseError& error) {
        throw copy_failure(QStringLiteral("Yedek yazılamadı: %1 %2")
                               .arg(native(partial.path()), failure_message(error)));
    }
    try {
        validate_backup(partial.path());
    } catch (const std::exception& error) {
        throw BackupFailure(
            Failure::not_verified,
            QStringLiteral("Yedek doğrulanamadı, dosya silindi: %1").arg(failure_message(error)));
    }
    const QString failure = backup_files::replace_file(partial.path(), target);
    if (!failure.isEmpty())
        throw copy_failure(
            QStringLiteral("Yedek kaydedilemedi: %1 (%2)").arg(native(target), failure));
    return target;
}

void upsert(Connection& c, const QString& key, const QString& value) {
    c.exec(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                          "ON CONFLICT(key) DO UPDATE SET value=excluded.value"),
           {key, value});
}

// Notes the backup in the data file as the program notes its own, in one transaction with its
// audit row (no user: nobody signs in here). A backup that reached the program's own folder
// also ends the warning of an earlier one that had to go elsewhere.
QString record(sqlite3* handle, const QString& file, bool program_folder) noexcept {
    try {
        Connection c(handle);
        c.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            upsert(c, QStringLiteral("last_backup"), now());
            upsert(c, QStringLiteral("last_backup_file"), file);
            if (program_folder) upsert(c, QStringLiteral("backup_warning"), QString());
            _audit_row(c, std::nullopt, QStringLiteral("Yedek oluşturuldu"),
                       QStringLiteral("backup"), std::nullopt,
                       Json::object({{"file", file}, {"fallback", false}}));
            c.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            if (!sqlite3_get_autocommit(handle))
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return QString();
    } catch (const std::exception& error) {
        return failure_message(error);
    }
}

}  // namespace

Written take_backup(const QString& data_file, const std::optional<QString>& folder,
                    const std::optional<QString>& program_folder, int keep) {
    const SqliteHandle handle = open_data_file(data_file);
    const QString target = folder ? QDir(*folder).absolutePath()
                                  : program_backup_folder(handle.get(), data_file, program_folder);
    Written written;
    written.file = write_verified_copy(handle.get(), target);
    written.not_recorded = record(handle.get(), written.file, !folder);
    const backup_files::Thinned thinned =
        backup_files::keep_newest_stamped(written.file, DEFAULT_DB_PREFIX, BACKUP_EXTENSION, keep);
    written.removed = thinned.removed;
    written.not_removed = thinned.failure;
    return written;
}

}  // namespace zembra::unattended
