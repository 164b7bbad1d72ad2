#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace zembra {

// First and last day of a named period ("Bugün", "Bu hafta", "Bu ay", "Bu yıl") around
// `day`, today when absent. Weeks run Monday to Sunday. Any other name is refused.
std::pair<QDate, QDate> period_range(const QString& name, std::optional<QDate> day = std::nullopt);

// A YYYY-MM-DD text as a date; anything else is refused naming the text.
QDate parse_iso_date(const QString& text);

// An ISO date-time (a date alone meaning midnight) as a local moment, fractions of a second
// kept. Anything else is refused naming the text.
QDateTime parse_moment(const QString& text);

// An ISO date-time (a date alone meaning midnight) in the stored form, local time with whole
// seconds: 2024-03-05T14:30:00. Anything else is refused naming the text.
QString stored_moment(const QString& text);

}  // namespace zembra
