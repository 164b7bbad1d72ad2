// The customer card form. Not built yet: it opens empty and saves nothing.
#include "ui/dialogs/customer_dialog.h"

#include "core/service.h"

namespace zembra {

CustomerDialog::CustomerDialog(QWidget* parent, Service& service,
                               std::optional<qint64> customer_id)
    : FormDialog(parent, customer_id ? QStringLiteral("Cari kartını düzenle")
                                     : QStringLiteral("Yeni cari hesabı")),
      cid(customer_id), s_(service) {}

void CustomerDialog::submit() {
    reject();
}

}  // namespace zembra
