#pragma once

// The words of the agent's notices. A system notification may end up in the desktop's history
// and in other people's sight, so it carries titles and times only.

#include "agent/poll.h"

#include <QString>

namespace zembra::agent {

inline const QString AGENT_TITLE = QStringLiteral("ZEMBRA Hatırlatıcı");
// Shown in a system notification in place of the title of a reminder that mirrors a dated
// debit, as that title names the customer.
inline const QString AUTOMATIC_REMINDER_TEXT = QStringLiteral("Vade hatırlatması");

struct TrayMessage {
    QString title;
    QString text;
};

// "05.03.2024 09:00", or the text as stored when it is no time.
QString display_time(const QString& notify_at);

TrayMessage tray_message(const Announcement& announcement);

// "2 hatırlatmanız var": what the pop-up of several reminders shows in place of a title.
QString count_text(size_t count);

// The pop-up's heading.
QString popup_heading(bool missed);

}  // namespace zembra::agent
