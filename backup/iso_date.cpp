#include "backup/iso_date.h"

#include "core/error.h"

#include <QRegularExpression>

namespace zembra::iso_date {
namespace {

const QRegularExpression& pattern() {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,6}))?)?)?"
                       "(?:Z|[+-][0-9]{2}:[0-9]{2})?)?$"));
    return form;
}

UserError not_a_date(const QString& text) {
    return UserError(QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"%1\".").arg(text));
}

}  // namespace

Moment parse(const QString& text) {
    const QRegularExpressionMatch match = pattern().match(text);
    if (!match.hasMatch()) throw not_a_date(text);
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QString fraction = match.captured(7).leftJustified(3, u'0').left(3);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), fraction.toInt());
    if (!date.isValid() || !time.isValid()) throw not_a_date(text);
    return {date, time};
}

}  // namespace zembra::iso_date
