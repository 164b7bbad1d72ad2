#pragma once

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QString>

#include <optional>

namespace zembra {

// The last day the date editors offer: far beyond any due date or statement a shop needs, and
// short of the calendar's own end, where "the day after" no longer has a date text.
inline const QDate LATEST_DATE = QDate(2999, 12, 31);

// Date editor with a calendar pop-up showing day.month.year; starts at the date in the first
// ten characters of `value` (yyyy-MM-dd), or today.
QDateEdit* date_edit(const std::optional<QString>& value = std::nullopt);
// Date-time editor showing "dd.MM.yyyy  HH:mm"; starts at the ISO date-time `value`, or now.
QDateTimeEdit* datetime_edit(const std::optional<QString>& value = std::nullopt);

// The stored form of an editor's value: yyyy-MM-dd for a date editor, yyyy-MM-ddTHH:mm:ss
// for a date-time editor.
QString iso(const QDateTimeEdit* editor);

// A stored date or timestamp as users read it: 05.03.2024 or 05.03.2024 14:30; "—" for
// nothing; text that is no ISO date comes back unchanged.
QString display_date(const std::optional<QString>& value);

}  // namespace zembra
