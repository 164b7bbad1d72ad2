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

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zembra {
namespace {

const QString XLSX_EXTENSION = QStringLiteral(".xlsx");
constexpr qint64 MINIMUM_BYTES = 100;

bool same_sheets(QStringList found) {
    QStringList expected = excel_backup::SHEET_NAMES;
    found.sort();
    expected.sort();
    return found == expected;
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
    const QString target_folder = excel_folder();
    if (!QDir().mkpath(target_folder))
        throw UserError(QStringLiteral("Excel klasörü oluşturulamadı: %1").arg(target_folder));
    const QString prefix = automatic ? AUTO_EXCEL_PREFIX : MANUAL_EXCEL_PREFIX;
    const QString target =
        QDir(target_folder).filePath(backup_files::stamped_name(prefix, XLSX_EXTENSION));
    const backup_files::PartialFile partial(target.chopped(XLSX_EXTENSION.size()) +
                                            QStringLiteral(".partial.xlsx"));

    excel_backup::build(service_.db(), partial.path());
    const QFileInfo written(partial.path());
    if (!written.isFile() || written.size() < MINIMUM_BYTES)
        throw UserError(QStringLiteral("Excel yedek dosyası oluşturulamadı."));
    if (!same_sheets(xlsx_reader::sheet_names(partial.path())))
        throw UserError(QStringLiteral("Excel yedeği beklenen sayfaları içermiyor."));
    const QString failure = backup_files::replace_file(partial.path(), target);
    if (!failure.isEmpty())
        throw UserError(QStringLiteral("Excel yedeği kaydedilemedi: %1 (%2)").arg(target, failure));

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
            if (elapsed < WEEKLY_EXCEL_INTERVAL_DAYS * 24 * 3600) return std::nullopt;
        } catch (const UserError&) {
            // An unreadable date counts as never: better one copy too many than none.
        }
    }
    return create_excel(true);
}

}  // namespace zembra
