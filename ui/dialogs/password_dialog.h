#pragma once

#include "ui/form_dialog.h"

class QCheckBox;
class QLineEdit;

namespace zembra {

class Service;

// Changes the signed-in user's PIN; a legacy account sets its first PIN here. The mandatory
// flag leaves the dialog as it is: the caller decides what a cancel means.
class PasswordDialog : public FormDialog {
    Q_OBJECT
  public:
    PasswordDialog(QWidget* parent, Service& service, bool mandatory = false);

    bool mandatory() const { return mandatory_; }

  protected:
    void submit() override;

  private:
    Service& service_;
    bool mandatory_;
    QLineEdit* old_secret_;
    QLineEdit* pin_;
    QLineEdit* pin_repeat_;
    QCheckBox* new_code_ = nullptr;
};

}  // namespace zembra
