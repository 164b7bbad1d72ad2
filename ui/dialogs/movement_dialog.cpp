// The movement form. Not built yet: it opens empty and saves nothing.
#include "ui/dialogs/movement_dialog.h"

#include "core/service.h"

namespace zembra {

MovementDialog::MovementDialog(QWidget* parent, Service& service, qint64 customer_id,
                               const QString& kind, std::optional<qint64> suggested_amount,
                               std::optional<Record> movement)
    : FormDialog(parent, movement ? QStringLiteral("Hareketi düzenle")
                                  : QStringLiteral("Yeni hesap hareketi")),
      s_(service), customer_id_(customer_id), movement_(std::move(movement)) {
    Q_UNUSED(kind);
    Q_UNUSED(suggested_amount);
}

void MovementDialog::submit() {
    reject();
}

}  // namespace zembra
