/*
 * Turns an announcement into the words shown to the user: one reminder gives its title and time,
 * several give a count alone.
 */
#include "agent/notice_text.h"

#include <QDateTime>

namespace zembra::agent {

QString display_time(const QString& notify_at) {
    // The first 19 characters hold the time to the second: "2024-03-05T09:00:00.250" loses its
    // fraction and shows as "05.03.2024 09:00". A bare date has 10 characters and would parse as
    // midnight, so the length check returns it as stored.
    const QDateTime moment = QDateTime::fromString(notify_at.left(19), Qt::ISODate);
    if (notify_at.size() < 16 || !moment.isValid()) return notify_at;
    return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString count_text(size_t count) {
    return QString::number(count) + QStringLiteral(" hatırlatmanız var");
}

QString popup_heading(bool missed) {
    return missed ? QStringLiteral("Kaçırılmış Hatırlatma") : QStringLiteral("ZEMBRA Hatırlatma");
}

TrayMessage tray_message(const Announcement& announcement) {
    if (announcement.reminders.size() == 1) {
        const DueReminder& reminder = announcement.reminders.front();
        // `automatic` marks a title that names the customer, so fixed text replaces it.
        const QString title = announcement.automatic ? AUTOMATIC_REMINDER_TEXT : reminder.title;
        return {popup_heading(announcement.missed),
                title + QStringLiteral("\nZaman: ") + display_time(reminder.notify_at)};
    }
    return {
        announcement.missed ? QStringLiteral("Kaçırılmış Hatırlatmalar")
                            : QStringLiteral("ZEMBRA Hatırlatmaları"),
        count_text(announcement.reminders.size()) + QStringLiteral(". Detaylar için tıklayın.")};
}

}  // namespace zembra::agent
