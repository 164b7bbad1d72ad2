#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace zembra::iso_date {

// A stored moment as written: a date and a time of day (midnight for a bare date).
struct Moment {
    QDate date;
    QTime time;
    QDateTime local() const { return QDateTime(date, time); }
};

// Reads an ISO 8601 date (2024-03-05) or date-time (2024-03-05T14:30, with seconds, a
// fraction of up to six digits and a zone Z or +03:00 allowed; a blank may stand for the T).
// The zone is checked but dropped: stored times are local. Throws UserError naming the text.
Moment parse(QStringView text);
// The same for the UTF-8 bytes of a database column, without making a Qt text first.
Moment parse_utf8(const char* bytes, qsizetype size);
// Absent where the others throw.
std::optional<Moment> try_parse(QStringView text);
std::optional<Moment> try_parse_utf8(const char* bytes, qsizetype size);

// The date of such a text.
inline QDate parse_date(QStringView text) {
    return parse(text).date;
}

}  // namespace zembra::iso_date
