#include "backup/backup.h"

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

namespace zembra {
namespace {

bool same_file(const QString& a, const QString& b) {
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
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
    {
        const SqliteHandle backup = sqlite_copy::open_read_only(source);
        sqlite_copy::copy_to_file(backup.get(), staged_path);
    }
    Database staged(staged_path);
    validate_backup(staged_path);
    sqlite_copy::copy(staged.connection().handle(), service_.db().connection().handle());
    staged.close();
}

QString Backups::restore(const QString& source) {
    service_.admin();
    const QString checked = validate(source);
    const QString live = QFileInfo(service_.db().path()).canonicalFilePath();
    if (same_file(checked, live))
        throw UserError(QStringLiteral("Canlı veritabanı yedek olarak seçilemez."));

    const QString safety = create(QDir(data_folder()).filePath(QStringLiteral("safety-backups")),
                                  QStringLiteral("RESTORE_ONCESI"));
    stage_and_copy(checked);

    const QString initiated_by = service_.user() ? service_.user()->text("username") : QString();
    service_.sign_out();
    service_.db().transaction([&](Connection& c) {
        _audit_row(c, std::nullopt, QStringLiteral("Yedek geri yüklendi"), QStringLiteral("backup"),
                   std::nullopt,
                   Json::object(
                       {{"source", checked}, {"safety", safety}, {"initiated_by", initiated_by}}));
    });
    log::info(QStringLiteral("Restore completed from %1, safety copy %2").arg(checked, safety));
    return safety;
}

}  // namespace zembra
