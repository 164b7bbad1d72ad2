/*
 * Builds the form that replaces the signed-in user's secret with a new PIN and passes the change
 * to the service on submit. The kind of credential, read while the form is built, picks the title,
 * the input for the old secret and whether a new recovery code is offered. Submit compares the two
 * entries, changes the PIN, then issues and shows a code if one was asked for, and accepts last.
 */
#include "ui/dialogs/password_dialog.h"

#include "core/service.h"
#include "ui/dialogs/recovery_code_dialog.h"
#include "ui/dialogs/recovery_reset_dialog.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QCheckBox>

namespace zembra {
namespace {

// With nobody signed in this answers false, so the column is read only from a user that exists.
bool is_legacy(const Service& service) {
    return service.user() && service.user()->text(QStringLiteral("credential_kind")) == u"legacy";
}

QString title_for(bool legacy) {
    return legacy ? QStringLiteral("PIN belirle") : QStringLiteral("PIN değiştir");
}

QLineEdit* named(QLineEdit* field, const char* name) {
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

}  // namespace

PasswordDialog::PasswordDialog(QWidget* parent, Service& service, bool mandatory)
    : FormDialog(parent, title_for(is_legacy(service)),
                 QStringLiteral("PIN tam 4 rakam olmalı. Başındaki sıfırlar korunur."), 510),
      service_(service),
      mandatory_(mandatory) {
    resize(510, 400);
    const bool legacy = is_legacy(service);
    // A legacy account's old secret is a password, so it gets a general text line instead of the
    // PIN one.
    old_secret_ = legacy ? field(QStringLiteral("Eski şifre"), line(QString(), true))
                         : field(QStringLiteral("Mevcut PIN"), pin_line());
    old_secret_->setObjectName(QStringLiteral("old_secret"));
    pin_ = field(QStringLiteral("Yeni PIN"), named(pin_line(), "pin"));
    pin_repeat_ = field(QStringLiteral("Yeni PIN tekrar"), named(pin_line(), "pin_repeat"));
    // For a legacy account new_code_ stays null; submit() relies on that both to skip the code and
    // to choose the closing message.
    if (!legacy) {
        new_code_ =
            new QCheckBox(QStringLiteral("Yeni kurtarma kodu oluştur (öncekini geçersiz kılar)"));
        new_code_->setObjectName(QStringLiteral("new_code"));
        form()->addRow(new_code_);
    }
}

void PasswordDialog::submit() {
    _require_equal_pins(pin_->text(), pin_repeat_->text());
    service_.change_password(old_secret_->text(), pin_->text());
    // Reached only once change_password() has returned, so a refused change issues no code and
    // leaves the previous one in force.
    if (new_code_ && new_code_->isChecked()) {
        RecoveryCodeDialog shown(
            this, service_.issue_recovery_code(),
            QStringLiteral("Yeni kurtarma kodunuz. Bu kodu güvenli bir yerde saklayın."));
        modal::exec(shown);
    }
    // A change the user asked for is confirmed; a required one goes straight on to the program.
    // Only the legacy form, which sets the first PIN, has no box for a new recovery code.
    if (!mandatory_)
        info(this, new_code_ ? QStringLiteral("PIN'iniz değiştirildi.")
                             : QStringLiteral("PIN'iniz belirlendi."));
    accept();
}

}  // namespace zembra
