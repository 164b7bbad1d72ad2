#pragma once

#include "ui/form_dialog.h"

class QDateTimeEdit;

namespace zembra {

// The small prompt for a new date, or date and time: postponing a collection or a reminder.
class DatePrompt : public FormDialog {
    Q_OBJECT
  public:
    DatePrompt(QWidget* parent, const QString& title, bool with_time = false);

    // A date editor, or a date-time editor when asked with time; `iso` gives its stored form.
    QDateTimeEdit* when = nullptr;
};

}  // namespace zembra
