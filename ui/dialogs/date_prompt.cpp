/*
 * Builds a form with a single field, either a date or a date-time editor, held through their
 * common base QDateTimeEdit so that callers read both alike.
 */
#include "ui/dialogs/date_prompt.h"

#include "ui/dates.h"

namespace zembra {

DatePrompt::DatePrompt(QWidget* parent, const QString& title, bool with_time)
    : FormDialog(parent, title, {}, 480) {
    resize(480, 240);
    QDateTimeEdit* editor = with_time ? static_cast<QDateTimeEdit*>(datetime_edit())
                                      : static_cast<QDateTimeEdit*>(date_edit());
    when = field(with_time ? QStringLiteral("Yeni tarih / saat") : QStringLiteral("Yeni tarih"),
                 editor);
}

}  // namespace zembra
