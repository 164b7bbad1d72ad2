#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;

namespace zembra {

class Service;

// Adds a company ("firma/defter") or edits its name, description and active state.
class CompanyDialog : public FormDialog {
    Q_OBJECT
  public:
    CompanyDialog(QWidget* parent, Service& service,
                  const std::optional<Record>& company = std::nullopt);

  protected:
    void submit() override;

  private:
    Service& service_;
    std::optional<qint64> id_;
    QLineEdit* name_;
    QLineEdit* description_;
    QCheckBox* active_;
};

}  // namespace zembra
