#pragma once

#include "backup/safety_backup.h"
#include "ui/form_dialog.h"

class QLineEdit;

namespace zembra {

class Service;

// Resets a forgotten PIN with the account's recovery code, before anybody is signed in.
// An attempt whose code and new PIN are accepted writes a safety copy of the data file first.
class RecoveryResetDialog : public FormDialog {
    Q_OBJECT
  public:
    RecoveryResetDialog(QWidget* parent, Service& service);

  protected:
    void submit() override;

  private:
    Service& service_;
    QLineEdit* username_;
    QLineEdit* code_;
    QLineEdit* pin_;
    QLineEdit* pin_repeat_;
};

// The safety copy taken before a PIN reset or the switch to technical-service mode: a system
// backup, since nobody is signed in. Fails with the backup's own message.
void _pin_recovery_backup(Service& service);

// The two new PINs must be equal; fails with "PIN'ler eşleşmiyor." otherwise.
void _require_equal_pins(const QString& pin, const QString& repeat);

}  // namespace zembra
