#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zembra::iso_date {

// Reads an ISO 8601 date (2024-03-05) or date-time (2024-03-05T14:30, with seconds, a
// fraction of up to six digits and a zone Z or +03:00 allowed; a blank may stand for the T).
// The zone is checked but dropped: stored times are local. Throws UserError naming the text.
QDateTime parse(const QString& text);

// The date of such a text.
QDate parse_date(const QString& text);

}  // namespace zembra::iso_date
