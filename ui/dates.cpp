#include "ui/dates.h"

#include <QDate>
#include <QDateTime>

namespace zembra {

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
    if (value->contains(u'T')) {
        const QDateTime moment = QDateTime::fromString(*value, Qt::ISODate);
        return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : *value;
    }
    const QDate date = QDate::fromString(*value, Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : *value;
}

}  // namespace zembra
