#include "ui/dates.h"

#include <QDate>
#include <QDateTime>

namespace zembra {
namespace {

bool read_digits(const QString& text, int from, int count, int& number) {
    number = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t digit = text[i].unicode();
        if (digit < u'0' || digit > u'9') return false;
        number = number * 10 + (digit - u'0');
    }
    return true;
}

// The stored forms yyyy-MM-dd and yyyy-MM-ddTHH:mm:ss read by position: a long list shows
// thousands of them, and a full date-time parse spends most of its time on the time zone.
// Anything else is left to the full parse.
std::optional<QString> display_stored(const QString& value) {
    int year = 0, month = 0, day = 0;
    if ((value.size() != 10 && value.size() != 19) || value[4] != u'-' || value[7] != u'-' ||
        !read_digits(value, 0, 4, year) || !read_digits(value, 5, 2, month) ||
        !read_digits(value, 8, 2, day) || !QDate::isValid(year, month, day))
        return std::nullopt;
    const QString date = value.mid(8, 2) + u'.' + value.mid(5, 2) + u'.' + value.left(4);
    if (value.size() == 10) return date;
    int hour = 0, minute = 0, second = 0;
    if (value[10] != u'T' || value[13] != u':' || value[16] != u':' ||
        !read_digits(value, 11, 2, hour) || !read_digits(value, 14, 2, minute) ||
        !read_digits(value, 17, 2, second) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    return date + u' ' + value.mid(11, 5);
}

}  // namespace

QDateEdit* date_edit(const std::optional<QString>& value) {
    auto* editor = new QDateEdit;
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    editor->setMaximumDate(LATEST_DATE);
    const QDate date =
        value ? QDate::fromString(value->left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
    // A value that is no date would leave the editor at its own default of 1 January 2000.
    editor->setDate(date.isValid() ? date : QDate::currentDate());
    return editor;
}

QDateTimeEdit* datetime_edit(const std::optional<QString>& value) {
    auto* editor = new QDateTimeEdit;
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy  HH:mm"));
    editor->setMaximumDate(LATEST_DATE);
    const QDateTime moment = value ? QDateTime::fromString(*value, Qt::ISODate) : QDateTime();
    editor->setDateTime(moment.isValid() ? moment : QDateTime::currentDateTime());
    return editor;
}

QString iso(const QDateTimeEdit* editor) {
    // A date editor is also a date-time editor, so it has to be recognised first.
    if (qobject_cast<const QDateEdit*>(editor))
        return editor->date().toString(QStringLiteral("yyyy-MM-dd"));
    return editor->dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString display_date(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return QStringLiteral("—");
    if (std::optional<QString> stored = display_stored(*value)) return *stored;
    if (value->contains(u'T')) {
        const QDateTime moment = QDateTime::fromString(*value, Qt::ISODate);
        return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : *value;
    }
    const QDate date = QDate::fromString(*value, Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : *value;
}

}  // namespace zembra
