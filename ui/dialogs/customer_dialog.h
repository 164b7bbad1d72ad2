#pragma once

#include "ui/form_dialog.h"

#include <optional>

namespace zembra {

class Service;

// The customer card form, for a new customer or an existing one.
class CustomerDialog : public FormDialog {
    Q_OBJECT
  public:
    CustomerDialog(QWidget* parent, Service& service,
                   std::optional<qint64> customer_id = std::nullopt);

    // The saved customer's id, once the dialog was accepted.
    std::optional<qint64> cid;

  protected:
    void submit() override;

  private:
    Service& s_;
};

}  // namespace zembra
