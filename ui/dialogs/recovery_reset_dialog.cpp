/*
 * Lets a user who knows the recovery code set a new PIN, and supplies two helpers that the other
 * PIN dialogs and the technical-service flow share. Submit puts the cheap checks first, then the
 * backup, then the reset, so each step runs only if the ones before it did not throw.
 */
#include "ui/dialogs/recovery_reset_dialog.h"

#include "backup/backup.h"
#include "core/error.h"
#include "core/security.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QPushButton>

namespace zembra {

void _pin_recovery_backup(Service& service) {
    Backups(service).create(std::nullopt, PIN_RECOVERY_PREFIX, false, true);
}

// Tests equality alone: two empty entries pass, so the PIN's format has to be checked separately,
// as submit() does with validate_pin().
void _require_equal_pins(const QString& pin, const QString& repeat) {
    if (pin != repeat) throw UserError(QStringLiteral("PIN'ler eşleşmiyor."));
}

RecoveryResetDialog::RecoveryResetDialog(QWidget* parent, Service& service)
    : FormDialog(parent, QStringLiteral("Kurtarma Kodu ile PIN Sıfırla"),
                 QStringLiteral("Kurtarma kodunuz doğrulanırsa yeni bir PIN belirleyebilirsiniz."),
                 520),
      service_(service) {
    save_button()->setText(QStringLiteral("PIN'i Sıfırla"));
    username_ = field(QStringLiteral("Kullanıcı adı"), line());
    username_->setObjectName(QStringLiteral("username"));
    code_ = field(QStringLiteral("Kurtarma kodu"), line());
    code_->setObjectName(QStringLiteral("code"));
    code_->setPlaceholderText(QStringLiteral("KRV-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"));
    pin_ = field(QStringLiteral("Yeni PIN"), pin_line());
    pin_->setObjectName(QStringLiteral("pin"));
    pin_repeat_ = field(QStringLiteral("Yeni PIN tekrar"), pin_line());
    pin_repeat_->setObjectName(QStringLiteral("pin_repeat"));
}

void RecoveryResetDialog::submit() {
    _require_equal_pins(pin_->text(), pin_repeat_->text());
    // The safety copy costs seconds on a large file: only an attempt that can succeed pays it.
    service_.check_recovery_code(username_->text(), code_->text());
    security::validate_pin(pin_->text());
    // Has to stay ahead of the reset: if the copy fails, the exception leaves here with the old
    // PIN still in place.
    _pin_recovery_backup(service_);
    service_.reset_pin_with_recovery_code(username_->text(), code_->text(), pin_->text());
    accept();
}

}  // namespace zembra
