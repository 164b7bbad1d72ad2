// The customer card. Not built yet: it opens empty.
#include "ui/dialogs/customer_detail.h"

#include "core/service.h"

namespace zembra {

CustomerDetail::CustomerDetail(QWidget* parent, Service& service, qint64 customer_id)
    : QDialog(parent), s_(service), customer_id_(customer_id) {
    setWindowTitle(QStringLiteral("Cari hesabı"));
}

bool delete_customer_with_confirmation(QWidget*, Service&, qint64) {
    return false;
}

}  // namespace zembra
