#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zembra {

// How old the newest checked database backup is, as the overview tells it. Every database
// backup of the program gets its final name only after it passed validation, and only then
// is `last_backup` written: that setting is the time of the last verified backup.
struct BackupAge {
    QString text;
    // Two intervals of the backup mode went by without a backup, or there is none at all.
    bool overdue = false;
};

// Days between two automatic backups of a backup mode. The modes without a schedule of days
// get the interval a shop would expect: "Program kapanırken" backs up at the end of each
// working day, so a day; "Kapalı" leaves backups to people, so a week, the interval of the
// weekly Excel copy.
int backup_interval_days(const QString& backup_mode);

// `last_backup` is the stored local time (ISO text, empty when there was never a backup);
// ages are counted in calendar days up to `today`. A time in the future counts as today.
BackupAge backup_age(const QString& last_backup, const QString& backup_mode, const QDate& today);

}  // namespace zembra
