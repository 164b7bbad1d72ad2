/*
 * Turns the stored time of the last backup into a sentence for the user and an overdue flag.
 */
#include "backup/backup_age.h"

#include "backup/backup.h"

#include <QDateTime>

#include <algorithm>

namespace zembra {

int backup_interval_days(const QString& backup_mode) {
    if (backup_mode == u"Kapalı") return static_cast<int>(WEEKLY_EXCEL_INTERVAL_DAYS);
    return 1;
}

BackupAge backup_age(const QString& last_backup, const QString& backup_mode, const QDate& today) {
    // Only the date part counts; empty or unreadable text gives an invalid date and is reported as
    // no backup.
    const QDate day = QDate::fromString(last_backup.left(10), Qt::ISODate);
    if (!day.isValid()) return {QStringLiteral("Henüz doğrulanmış bir yedek yok."), true};
    const qint64 days = std::max<qint64>(0, day.daysTo(today));
    QString age;
    if (days == 0)
        age = QStringLiteral("bugün");
    else if (days == 1)
        age = QStringLiteral("dün");
    else
        age = QStringLiteral("%1 gün önce").arg(days);
    // Daily modes become overdue at 2 days, "Kapalı" at 14.
    return {QStringLiteral("Son doğrulanmış yedek: ") + age,
            days >= 2 * backup_interval_days(backup_mode)};
}

}  // namespace zembra
