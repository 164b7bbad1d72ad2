/*
 * Turns period names into date ranges with both ends included, and date text into Qt values,
 * throwing a UserError for what it cannot read. parse_moment relies on parse_iso_date for bare
 * dates, and stored_moment writes the result back as local time to the second.
 */
#include "core/periods.h"

#include "core/clock.h"
#include "core/error.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zembra {

std::pair<QDate, QDate> period_range(const QString& name, std::optional<QDate> day) {
    const QDate today = day.value_or(clock::now().date());
    if (name == u"Bugün") return {today, today};
    if (name == u"Bu hafta") {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes back six days, not
        // forward one.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    if (name == u"Bu ay") {
        const QDate first(today.year(), today.month(), 1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    if (name == u"Bu yıl") return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    throw UserError(QStringLiteral("Özel aralıkta başlangıç ve bitiş tarihlerini seçin."));
}

QDate parse_iso_date(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The pattern fixes the shape and isValid the calendar: 2024-02-30 passes the first but fails
    // the second.
    if (!form.match(text).hasMatch() || !date.isValid())
        throw UserError(QStringLiteral("Geçersiz tarih: ") + text);
    return date;
}

QDateTime parse_moment(const QString& text) {
    const QDateTime moment = text.size() == 10 ? parse_iso_date(text).startOfDay()
                                               : QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) throw UserError(QStringLiteral("Geçersiz tarih: ") + text);
    return moment.toLocalTime();
}

QString stored_moment(const QString& text) {
    return parse_moment(text).toString(u"yyyy-MM-ddTHH:mm:ss");
}

}  // namespace zembra
