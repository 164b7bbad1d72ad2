/*
 * Decides from stored settings and the clock whether an automatic copy is due, without writing
 * anything.
 */
#include "backup/backup.h"
#include "backup/iso_date.h"
#include "core/clock.h"
#include "core/error.h"

namespace zembra {

bool Backups::daily_due() {
    const QString mode = stored_setting(QStringLiteral("backup_mode"));
    if (mode != u"Her gün" && mode != u"Her ikisi") return false;
    const QString today = clock::now().date().toString(u"yyyy-MM-dd");
    return stored_setting(QStringLiteral("last_backup")).left(10) != today;
}

bool Backups::weekly_excel_due() {
    const QString last = stored_setting(QStringLiteral("last_excel_backup"));
    if (last.isEmpty()) return true;
    try {
        const iso_date::Moment at = iso_date::parse(last);
        const QDateTime now = clock::now();
        // Both local times are labelled UTC, so a daylight saving change does not alter the
        // difference: the same wall time a week later is exactly 604800 seconds.
        const qint64 elapsed =
            QDateTime(at.date, at.time, Qt::UTC).secsTo(QDateTime(now.date(), now.time(), Qt::UTC));
        return elapsed < 0 || elapsed >= WEEKLY_EXCEL_INTERVAL_DAYS * 24 * 3600;
    } catch (const UserError&) {
        // An unreadable time counts as due, so a damaged setting cannot stop the copies.
        return true;
    }
}

}  // namespace zembra
