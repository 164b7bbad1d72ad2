#pragma once

#include <QDialog>

namespace zembra {

class Service;

// The customer card ("Cari hesabı"): summary, totals and the movements with running balance.
class CustomerDetail : public QDialog {
    Q_OBJECT
  public:
    CustomerDetail(QWidget* parent, Service& service, qint64 customer_id);

  private:
    Service& s_;
    qint64 customer_id_;
};

// Deletes a customer after its preview, a confirmation and the safety backup; true when the
// customer was deleted, false when the user declined.
bool delete_customer_with_confirmation(QWidget* parent, Service& service, qint64 customer_id);

}  // namespace zembra
