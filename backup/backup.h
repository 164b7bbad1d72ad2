#pragma once

#include "backup/folders.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zembra {

class Connection;
class Service;

inline const QString AUTO_DB_PREFIX = QStringLiteral("KORVA_CARI_OTOMATIK");
inline const QString AUTO_EXCEL_PREFIX = QStringLiteral("KORVA_CARI_EXCEL_OTOMATIK");
inline const QString MANUAL_EXCEL_PREFIX = QStringLiteral("KORVA_CARI_EXCEL_MANUEL");
inline const QString DEFAULT_DB_PREFIX = QStringLiteral("KORVA_CARI");
inline const QString FALLBACK_SUFFIX = QStringLiteral("_YEREL");
inline constexpr int MAX_AUTO_DB_BACKUPS = 30;
inline constexpr int MAX_AUTO_EXCEL_BACKUPS = 4;
inline constexpr qint64 WEEKLY_EXCEL_INTERVAL_DAYS = 7;

// A copy taken before an operation that changes data in bulk (safety_backup.h).
struct SafetyCopy {
    QString path;
    // What it was taken for, as the user reads it.
    QString purpose;
    // When it was written, from its name.
    QDateTime written;
    qint64 bytes = 0;
};

// The program's own backup folder when none was chosen: "Yedekler" beside the executable of a
// packaged build (unless that lies in a protected place or cannot be written), else "Yedekler"
// in the data folder, made writable. Throws UserError when not even that can be written.
QString default_backup_folder(const QString& data_folder,
                              const std::optional<QString>& program_folder);

// Checked copies of the data file: the backup folder with its fallback, rotation, restore and
// the daily and weekly automatic copies.
class Backups {
  public:
    // `program_folder` is where the executable of a packaged build lies; absent in a
    // development run and in a system package.
    explicit Backups(Service& service,
                     std::optional<QString> program_folder = folders::backup_program_folder());

    QString folder();
    void set_folder(const QString& folder);
    QString validate(const QString& path) const;
    // Writes one copy. A given `folder` is an explicit target, with no fallback when it cannot
    // be written. `automatic` copies are taken by the program on its own and need any signed-in
    // user; `system` copies are taken while nobody is signed in (before a PIN reset).
    QString create(const std::optional<QString>& folder = std::nullopt,
                   const QString& prefix = DEFAULT_DB_PREFIX, bool automatic = false,
                   bool system = false);
    QString restore(const QString& source);
    std::optional<QString> daily();

    QString excel_folder();
    QString create_excel(bool automatic);
    std::optional<QString> weekly_excel();

    // Cheap checks, a settings read each, of whether `daily` or `weekly_excel` would write a
    // copy now; a caller that runs the copy elsewhere asks first. A time in the future
    // counts as due.
    bool daily_due();
    bool weekly_excel_due();

    // The safety copies in the backup folder, "fallback-backups" and "safety-backups", newest
    // first. A folder that is gone or cannot be read adds nothing.
    std::vector<SafetyCopy> safety_copies();
    // Removes safety copies older than SAFETY_KEEP_DAYS, oldest first, only while all of them
    // together take more than the budget of the setting "safety_backup_budget_bytes".
    void prune_safety_copies();
    // Removes one listed safety copy, for an administrator; any other path is refused.
    void remove_safety_copy(const QString& path);

    // Warning of the last `create`: set when the copy went to the fallback folder.
    const QString& last_warning() const { return last_warning_; }

  private:
    QString data_folder() const;
    QString default_folder();
    QString stored_setting(const QString& key);
    qint64 safety_budget();
    QStringList safety_folders();
    static void store_setting(Connection& c, const QString& key, const QString& value);
    QString write_backup(const QString& folder, const QString& prefix);
    QString write_fallback(const QString& folder, const QString& prefix, const QString& failure);
    void record_backup(const QString& file, bool automatic);
    void stage_and_copy(const QString& source);
    void record_restore(const QString& source, const QString& safety,
                        const QString& initiated_by) noexcept;

    Service& service_;
    std::optional<QString> program_folder_;
    std::optional<QString> default_folder_;
    QString last_warning_;
};

}  // namespace zembra
