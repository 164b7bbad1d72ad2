// The reminder form. Not built yet: it opens empty and saves nothing.
#include "ui/dialogs/reminder_dialog.h"

#include "core/service.h"

namespace zembra {

ReminderDialog::ReminderDialog(QWidget* parent, Service& service,
                               std::optional<qint64> customer_id, std::optional<Record> reminder)
    : FormDialog(parent, reminder ? QStringLiteral("Hatırlatmayı düzenle")
                                  : QStringLiteral("Yeni hatırlatma")),
      s_(service), customer_id_(customer_id), reminder_(std::move(reminder)) {}

void ReminderDialog::submit() {
    reject();
}

}  // namespace zembra
