/*
 * Writes verified copies of the SQLite database and records them in the settings. `create` checks
 * rights, picks the folder and hands over to `write_backup`, which copies to a temporary name,
 * validates, then renames. A `WriteFailure` sends the copy to `write_fallback` unless the caller
 * named the folder; other exceptions end the backup. `last_warning_` ties the steps together:
 * `create` clears it, `write_fallback` fills it and `record_backup` stores it, so recording has to
 * come last.
 */
#include "backup/backup.h"

#include "backup/backup_files.h"
#include "backup/sqlite_copy.h"
#include "backup/validation.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/error.h"
#include "core/json.h"
#include "core/log.h"
#include "core/service.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zembra {
namespace {

const QString BACKUP_EXTENSION = QStringLiteral(".backup");
const QString SAFETY_COPY_FAILED =
    QStringLiteral("Güvenlik yedeği alınamadı. Disk ve klasör izinlerini kontrol edin.");
const QString BOTH_FOLDERS_FAILED = QStringLiteral(
    "Yedek alınamadı. Seçilen klasör ve yerel güvenlik klasörü erişilebilir değil. "
    "Verileriniz değiştirilmedi.");
const QString CHOSEN_FOLDER_GONE = QStringLiteral("Seçilen disk veya klasör erişilebilir değil.");

// The copy could not be written at all (folder, disk, SQLite opening or writing the file).
// Only this kind of failure may send a backup to the fallback folder; a copy that was written
// but fails its check is refused outright.
class WriteFailure : public std::runtime_error {
  public:
    explicit WriteFailure(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

  private:
    // Kept beside the `what()` text so that messages can be built from the QString without
    // converting back.
    QString reason_;
};

}  // namespace

QString default_backup_folder(const QString& data_folder,
                              const std::optional<QString>& program_folder) {
    const QString local = QDir(data_folder).filePath(QStringLiteral("Yedekler"));
    if (program_folder) {
        const QString beside = QDir(*program_folder).filePath(QStringLiteral("Yedekler"));
        if (!folders::is_protected(beside)) {
            try {
                // A folder that exists may still refuse files, so a real write decides. A
                // UserError here only moves the choice on to the local folder, while the same
                // error for the local folder below reaches the caller.
                backup_files::make_writable(beside);
                return beside;
            } catch (const UserError& error) {
                log::warning(
                    QStringLiteral("Default backup folder not writable: %1").arg(error.message()));
            }
        }
    }
    backup_files::make_writable(local);
    return local;
}

Backups::Backups(Service& service, std::optional<QString> program_folder)
    : service_(service), program_folder_(std::move(program_folder)) {}

QString Backups::data_folder() const {
    // Derived from the path of the open database, so the fallback and local default folders follow
    // the file in use.
    return QFileInfo(service_.db().path()).absolutePath();
}

QString Backups::stored_setting(const QString& key) {
    const std::optional<Record> row =
        service_.db().one(QStringLiteral("SELECT value FROM settings WHERE key=?"), {key});
    // A stored row wins even when its value is empty; the defaults apply only when the key has no
    // row. A key unknown to both gives an empty string.
    if (row) return row->text("value");
    for (const auto& [name, value] : config::DEFAULTS())
        if (name == key) return value;
    return QString();
}

void Backups::store_setting(Connection& c, const QString& key, const QString& value) {
    // Runs on the caller's connection so that several settings can share one transaction. The
    // upsert covers both the first write of a key and later ones.
    c.exec(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                          "ON CONFLICT(key) DO UPDATE SET value=excluded.value"),
           {key, value});
}

// --- folders -----------------------------------------------------------------------------

QString Backups::folder() {
    const QString chosen = stored_setting(QStringLiteral("backup_dir"));
    if (!chosen.isEmpty()) return chosen;
    // Finding the default creates a folder and a probe file, so the result is kept for the life of
    // the object. If that throws, nothing is kept and the next call tries again. The setting is
    // read first, so a folder chosen later still takes over.
    if (!default_folder_) default_folder_ = default_folder();
    return *default_folder_;
}

QString Backups::default_folder() {
    return default_backup_folder(data_folder(), program_folder_);
}

void Backups::set_folder(const QString& folder) {
    service_.admin();
    const QFileInfo chosen(folder);
    // A relative path would depend on the working directory of the process. The folder must exist
    // because `canonicalFilePath` returns an empty string for a missing path, and an empty setting
    // means that none was chosen.
    if (folder.isEmpty() || !chosen.isAbsolute() || !chosen.isDir())
        throw UserError(QStringLiteral("Mevcut bir yedek klasörü seçin."));
    service_.save_settings({{QStringLiteral("backup_dir"), chosen.canonicalFilePath()},
                            {QStringLiteral("backup_warning"), QString()}});
}

QString Backups::validate(const QString& path) const {
    if (is_partial(path))
        throw UserError(QStringLiteral("Yedek dosyası bulunamadı veya geçersiz."));
    return validate_backup(path);
}

// --- writing -----------------------------------------------------------------------------

QString Backups::write_backup(const QString& folder, const QString& prefix) {
    if (!platform::create_private_folder(folder))
        throw WriteFailure(QStringLiteral("Klasör oluşturulamadı: %1").arg(folder));
    backup_files::remove_stale_leftovers(folder);
    const QString target =
        QDir(folder).filePath(backup_files::stamped_name(prefix, BACKUP_EXTENSION));
    // Only the extension changes: "P_S.backup" is written as "P_S.partial", a name
    // `remove_stale_leftovers` recognises if the process is killed. The object is created before
    // the copy starts, so every exit by exception removes the unfinished file.
    const backup_files::PartialFile partial(target.chopped(BACKUP_EXTENSION.size()) +
                                            QStringLiteral(".partial"));
    try {
        sqlite_copy::copy_to_file(service_.db().connection().handle(), partial.path());
    } catch (const DatabaseError& error) {
        throw WriteFailure(QStringLiteral("%1: %2").arg(partial.path(), error.message()));
    }
    // Stands outside the try block on purpose of type: an exception from validation is not a
    // `WriteFailure`, so it passes through `create` without a fallback. It must precede the
    // rename, since a final name stands for a checked copy.
    validate_backup(partial.path());
    const QString failure = backup_files::replace_file(partial.path(), target);
    if (!failure.isEmpty()) throw WriteFailure(QStringLiteral("%1: %2").arg(target, failure));
    return target;
}

QString Backups::write_fallback(const QString& folder, const QString& prefix,
                                const QString& failure) {
    const QString fallback = QDir(data_folder()).filePath(QStringLiteral("fallback-backups"));
    QString written;
    try {
        // The suffix marks the copy as local: "KORVA_CARI_OTOMATIK" becomes
        // "KORVA_CARI_OTOMATIK_YEREL". Only `WriteFailure` is turned into the message about both
        // folders; a failed validation passes on unchanged.
        written = write_backup(fallback, prefix + FALLBACK_SUFFIX);
    } catch (const WriteFailure& second) {
        log::warning(QStringLiteral("Fallback backup failed too: %1").arg(second.reason()));
        throw UserError(BOTH_FOLDERS_FAILED);
    }
    // Set only once the fallback copy exists, because `record_backup` reads a non-empty warning as
    // proof that the fallback was used.
    last_warning_ = QStringList{QStringLiteral("Seçilen yedek konumuna yazılamadı: %1").arg(folder),
                                QStringLiteral("Yerel güvenlik yedeği alındı: %1").arg(written),
                                QStringLiteral("Disk bağlantısını kontrol edin. Seçtiğiniz konum "
                                               "değiştirilmedi.")}
                        .join(u'\n');
    log::warning(QStringLiteral("Primary backup unavailable: %1").arg(failure));
    return written;
}

void Backups::record_backup(const QString& file, bool automatic) {
    // One transaction keeps the time, file, warning and audit entry together. The copy is already
    // finished, so the backup file itself still holds the settings from before this backup.
    service_.db().transaction([&](Connection& c) {
        store_setting(c, QStringLiteral("last_backup"), now());
        store_setting(c, QStringLiteral("last_backup_file"), file);
        store_setting(c, QStringLiteral("backup_warning"), last_warning_);
        service_.audit(
            c, automatic ? QStringLiteral("Otomatik yedek") : QStringLiteral("Yedek oluşturuldu"),
            QStringLiteral("backup"), std::nullopt,
            Json::object({{"file", file}, {"fallback", !last_warning_.isEmpty()}}));
    });
}

QString Backups::create(const std::optional<QString>& explicit_folder, const QString& prefix,
                        bool automatic, bool system) {
    if (!system) {
        if (automatic)
            service_.require_user();
        else
            service_.admin();
    }
    // Resolved outside the try block: when no default folder is writable, the UserError from
    // `folder` goes straight to the caller.
    const QString target = explicit_folder ? *explicit_folder : folder();
    last_warning_.clear();
    // Restore staging folders of a killed process lie in the data folder.
    backup_files::remove_stale_leftovers(data_folder());
    QString written;
    try {
        // A chosen folder on a disk that is gone is not created again on the system disk.
        if (!explicit_folder && !stored_setting(QStringLiteral("backup_dir")).isEmpty() &&
            !QFileInfo(target).isDir())
            throw WriteFailure(CHOSEN_FOLDER_GONE);
        written = write_backup(target, prefix);
    } catch (const WriteFailure& failure) {
        // A caller that named the folder relies on the copy being there, so a copy elsewhere would
        // not do.
        if (explicit_folder) {
            log::warning(QStringLiteral("Backup could not be written: %1").arg(failure.reason()));
            throw UserError(SAFETY_COPY_FAILED);
        }
        written = write_fallback(target, prefix, failure.reason());
    }
    // The folder is taken from the written file, so the one really used is thinned. The pattern
    // "KORVA_CARI_OTOMATIK_*" also matches names with the "_YEREL" suffix, so both kinds share the
    // limit of 30.
    if (prefix == AUTO_DB_PREFIX || prefix == AUTO_DB_PREFIX + FALLBACK_SUFFIX)
        backup_files::rotate(QFileInfo(written).absolutePath(), AUTO_DB_PREFIX, BACKUP_EXTENSION,
                             MAX_AUTO_DB_BACKUPS);
    record_backup(written, automatic);
    log::info(QStringLiteral("Backup created: %1").arg(written));
    return written;
}

std::optional<QString> Backups::daily() {
    const QString mode = stored_setting(QStringLiteral("backup_mode"));
    if (mode != u"Her gün" && mode != u"Her ikisi") return std::nullopt;
    const QString today = clock::now().date().toString(u"yyyy-MM-dd");
    // The first ten characters are the date. Since `record_backup` sets this value for manual
    // copies too, one of those also satisfies the day. `daily_due` makes the same tests and has to
    // change with this method.
    if (stored_setting(QStringLiteral("last_backup")).left(10) == today) return std::nullopt;
    return create(std::nullopt, AUTO_DB_PREFIX, true);
}

}  // namespace zembra
