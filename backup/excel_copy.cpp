#include "backup/backup.h"
#include "backup/backup_files.h"
#include "backup/excel_backup.h"
#include "backup/iso_date.h"
#include "backup/xlsx_reader.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/log.h"
#include "core/service.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zembra {
namespace {

const QString XLSX_EXTENSION = QStringLiteral(".xlsx");
constexpr qint64 MINIMUM_BYTES = 100;
const QString NOT_WRITTEN = QStringLiteral(
    "Excel yedeği yazılamadı; diskte yer olduğunu ve yedek klasörüne yazılabildiğini kontrol "
    "edin.");

// The chosen folder itself is never created: on a removed drive it would reappear on
// whatever medium takes its place. Only "Excel" is made inside it.
QString prepare_excel_folder(const QString& backup_folder) {
    if (!QFileInfo(backup_folder).isDir())
        throw UserError(QStringLiteral("Yedek klasörü erişilebilir değil: %1. Disk bağlantısını "
                                       "kontrol edin.")
                            .arg(QDir::toNativeSeparators(backup_folder)));
    const QString excel = QDir(backup_folder).filePath(QStringLiteral("Excel"));
    const auto owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFileInfo(excel).isDir() &&
        !QDir(backup_folder).mkdir(QStringLiteral("Excel"), owner_only))
        throw UserError(QStringLiteral("Excel klasörü oluşturulamadı: %1")
                            .arg(QDir::toNativeSeparators(excel)));
    return excel;
}

// The writer's and the storage library's own texts go to the log; the user reads a sentence.
void build_workbook(Database& db, const QString& path) {
    try {
        excel_backup::build(db, path);
    } catch (const UserError&) {
        throw;
    } catch (const std::exception& error) {
        log::failure(QStringLiteral("Excel workbook could not be written: ") + path, error);
        throw UserError(NOT_WRITTEN);
    }
}

}  // namespace

QString Backups::excel_folder() {
    return QDir(folder()).filePath(QStringLiteral("Excel"));
}

QString Backups::create_excel(bool automatic) {
    if (automatic)
        service_.require_user();
    else
        service_.admin();
    const QString target_folder = prepare_excel_folder(folder());
    backup_files::remove_stale_leftovers(target_folder);
    const QString prefix = automatic ? AUTO_EXCEL_PREFIX : MANUAL_EXCEL_PREFIX;
    const QString target =
        QDir(target_folder).filePath(backup_files::stamped_name(prefix, XLSX_EXTENSION));
    const backup_files::PartialFile partial(target.chopped(XLSX_EXTENSION.size()) +
                                            QStringLiteral(".partial.xlsx"));

    // The workbook holds every customer and movement: open to its owner only, which the
    // writer keeps when it fills the file. A disk without permissions still takes it.
    QString refused;
    if (!platform::create_private_file(partial.path(), &refused) || !refused.isEmpty())
        log::warning(
            QStringLiteral("Excel backup not made private: %1 %2").arg(partial.path(), refused));
    build_workbook(service_.db(), partial.path());
    const QFileInfo written(partial.path());
    if (!written.isFile() || written.size() < MINIMUM_BYTES)
        throw UserError(QStringLiteral("Excel yedek dosyası oluşturulamadı."));
    if (!excel_backup::has_expected_sheets(xlsx_reader::sheet_names(partial.path())))
        throw UserError(QStringLiteral("Excel yedeği beklenen sayfaları içermiyor."));
    const QString failure = backup_files::replace_file(partial.path(), target);
    if (!failure.isEmpty()) {
        log::warning(QStringLiteral("Excel backup not renamed to %1: %2").arg(target, failure));
        throw UserError(QStringLiteral("Excel yedeği kaydedilemedi: %1.")
                            .arg(QDir::toNativeSeparators(target)));
    }

    if (automatic)
        backup_files::rotate(target_folder, AUTO_EXCEL_PREFIX, XLSX_EXTENSION,
                             MAX_AUTO_EXCEL_BACKUPS);
    service_.db().transaction([&](Connection& c) {
        if (automatic) {
            store_setting(c, QStringLiteral("last_excel_backup"), now());
            store_setting(c, QStringLiteral("last_excel_backup_file"), target);
        }
        service_.audit(c,
                       automatic ? QStringLiteral("Haftalık Excel yedeği oluşturuldu")
                                 : QStringLiteral("Excel yedeği oluşturuldu (manuel)"),
                       QStringLiteral("backup"), std::nullopt, Json::object({{"file", target}}));
    });
    log::info(QStringLiteral("Excel backup created: %1").arg(target));
    return target;
}

std::optional<QString> Backups::weekly_excel() {
    const QString last = stored_setting(QStringLiteral("last_excel_backup"));
    if (!last.isEmpty()) {
        try {
            // Wall-clock times, compared as written: a change of the clocks does not move
            // the interval.
            const iso_date::Moment at = iso_date::parse(last);
            const QDateTime now = clock::now();
            const qint64 elapsed = QDateTime(at.date, at.time, Qt::UTC)
                                       .secsTo(QDateTime(now.date(), now.time(), Qt::UTC));
            // A time in the future (a clock that was once wrong) is due: waiting for it
            // could stop the weekly copy for years.
            if (elapsed >= 0 && elapsed < WEEKLY_EXCEL_INTERVAL_DAYS * 24 * 3600)
                return std::nullopt;
        } catch (const UserError&) {
            // An unreadable date counts as never: better one copy too many than none.
        }
    }
    return create_excel(true);
}

}  // namespace zembra
