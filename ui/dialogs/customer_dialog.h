#pragma once

#include "ui/form_dialog.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace zembra {

class MoneyEdit;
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
    void upper_case_title();

    Service& s_;
    QLineEdit* title_ = nullptr;
    // The one-line card fields after the title, by field name.
    std::vector<std::pair<QString, QLineEdit*>> lines_;
    MoneyEdit* limit_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QCheckBox* blacklisted_ = nullptr;
    QCheckBox* active_ = nullptr;
};

}  // namespace zembra
