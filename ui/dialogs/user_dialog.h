#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zembra {

class Service;

// Adds a user account, or edits one: name, role, active state and a temporary PIN that the
// user must change at the next sign-in.
class UserDialog : public FormDialog {
    Q_OBJECT
  public:
    UserDialog(QWidget* parent, Service& service, const std::optional<Record>& user = std::nullopt);

  protected:
    void submit() override;

  private:
    Service& service_;
    std::optional<qint64> id_;
    QLineEdit* username_;
    QLineEdit* pin_;
    QComboBox* role_;
    QCheckBox* active_;
};

}  // namespace zembra
