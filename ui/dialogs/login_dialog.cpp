// What the sign-in dialog does: credential mode, sign-in, PIN change and recovery.
#include "ui/dialogs/login_dialog.h"

#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/dialogs/recovery_code_dialog.h"
#include "ui/dialogs/recovery_reset_dialog.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QLineEdit>

namespace zembra {
namespace {

const QString PIN_HINT = QStringLiteral("Devam etmek için 4 haneli PIN'inizi girin.");

// Either condition is enough: a legacy account has to choose a PIN even when its must_change flag
// is not set.
bool must_choose_pin(const Record& user) {
    return user.integer(QStringLiteral("must_change")) == 1 ||
           user.text(QStringLiteral("credential_kind")) == u"legacy";
}

bool in_tech_service_mode(const Record& user) {
    return user.integer(QStringLiteral("tech_service_active")) == 1;
}

// An account in technical-service mode is left out although its hash may be empty, because
// offer_replacement_code() asks that user with a different explanation.
bool may_receive_recovery_code(const Record& user) {
    return user.text(QStringLiteral("recovery_hash")).isEmpty() && !in_tech_service_mode(user);
}

}  // namespace

// QDialog routes accept(), reject(), Esc and the window's close button through done(), so this one
// override covers every ordinary way of ending the dialog.
void LoginDialog::done(int result) {
    if (result != QDialog::Accepted) service_.sign_out();
    QDialog::done(result);
}

// Switches the credential field between old password and PIN according to the account named at the
// moment. A name that matches no user, an empty one included, gets the PIN form.
void LoginDialog::update_credential_mode() {
    const auto found = service_.db().one(
        QStringLiteral("SELECT credential_kind FROM users WHERE username=? COLLATE NOCASE"),
        {username_->text().trimmed()});
    const bool legacy = found && found->text(QStringLiteral("credential_kind")) == u"legacy";
    // A legacy password need not fit the PIN rule, so the validator comes off for it. QLineEdit
    // does not own its validator, so pin_rule_ stays valid and can be put back for the next name.
    secret_->setValidator(legacy ? nullptr : pin_rule_);
    secret_->setPlaceholderText(legacy ? QStringLiteral("Mevcut eski şifreniz")
                                       : QStringLiteral("4 haneli PIN"));
    secret_->setInputMethodHints(legacy ? Qt::ImhHiddenText
                                        : Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    credential_label_->setText(legacy ? QStringLiteral("Eski şifre (tek seferlik geçiş)")
                                      : QStringLiteral("PIN"));
    hint_->setText(legacy ? QStringLiteral("Mevcut şifrenizle giriş yapın. Ardından 4 haneli PIN "
                                           "belirleyeceksiniz.")
                          : PIN_HINT);
}

// Refusals go into the error label, not into a box, and leave every field as typed.
void LoginDialog::sign_in() {
    error_->clear();
    try {
        complete_sign_in();
    } catch (const UserError& refusal) {
        // The exception may come after login() has succeeded, for instance from issuing a recovery
        // code, so both handlers sign out before the dialog waits for another try.
        service_.sign_out();
        error_->setText(refusal.message());
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("User action failed"), failure);
        service_.sign_out();
        error_->setText(failure_message(failure));
    }
}

// Runs in a fixed order: first-run setup, login, forced PIN choice, recovery code, accept(). The
// later steps read service_.user() and therefore need the login; leaving before accept() keeps the
// dialog open.
void LoginDialog::complete_sign_in() {
    if (setup_) {
        _require_equal_pins(secret_->text(), secret_repeat_->text());
        first_run_code_ = service_.setup(username_->text(), secret_->text());
        // Cleared as soon as the users exist: if the login below fails, the next press goes
        // straight to login() instead of running the setup a second time.
        setup_ = false;
    }
    service_.login(username_->text(), secret_->text());
    if (must_choose_pin(*service_.user())) {
        PasswordDialog choose(this, service_, true);
        // Declining the forced choice signs out and returns to the form, so nobody gets in with a
        // credential that has to be replaced.
        if (modal::exec(choose) != QDialog::Accepted) {
            service_.sign_out();
            return;
        }
    }
    // At most one of the three branches runs. After a first run the code from setup() is shown,
    // and no further code is offered.
    if (first_run_code_) {
        RecoveryCodeDialog shown(this, *first_run_code_);
        modal::exec(shown);
        first_run_code_.reset();
    } else if (in_tech_service_mode(*service_.user())) {
        offer_replacement_code();
    } else if (may_receive_recovery_code(*service_.user())) {
        offer_recovery_code();
    }
    accept();
}

// Anybody at this screen can switch an account to the technical-service mode, which revokes
// its recovery code; the owner learns of it here, with the PIN, and can take a new code.
void LoginDialog::offer_replacement_code() {
    const QString revoked_at = service_.user()->text(QStringLiteral("recovery_revoked_at"));
    // The date is optional in the sentence: with no stored date, `when` is empty and the text runs
    // on without the parentheses.
    const QString when =
        revoked_at.isEmpty() ? QString() : QStringLiteral(" (") + display_date(revoked_at) + u')';
    const QString question =
        QStringList{QStringLiteral("Hesabınız için teknik servis PIN kurtarma modu "
                                   "etkinleştirildi") +
                        when + QStringLiteral("; önceki kurtarma kodunuz bu nedenle iptal edildi."),
                    QStringLiteral("Bu işlemi siz başlatmadıysanız veya PIN'inizi hatırlıyorsanız "
                                   "yeni bir kurtarma kodu oluşturun."),
                    QStringLiteral("Şimdi yeni bir kurtarma kodu oluşturulsun mu?")}
            .join(QStringLiteral("\n\n"));
    // Declining only skips the new code; complete_sign_in() still goes on to accept(). The code is
    // issued after the consent, while the dialog's arguments are evaluated.
    if (!confirm(this, question)) return;
    RecoveryCodeDialog shown(
        this, service_.issue_recovery_code(),
        QStringLiteral("Yeni kurtarma kodunuz. Bu kodu güvenli bir yerde saklayın."));
    modal::exec(shown);
}

void LoginDialog::offer_recovery_code() {
    const QString question =
        QStringList{
            QStringLiteral("PIN kurtarma sisteminiz henüz etkin değil."),
            QStringLiteral("PIN'inizi unutmanız durumunda hesabınıza güvenli bir şekilde "
                           "erişebilmeniz için bir kurtarma kodu oluşturulmasını öneririz."),
            QStringLiteral("Şimdi bir kurtarma kodu oluşturulsun mu?")}
            .join(QStringLiteral("\n\n"));
    if (!confirm(this, question)) return;
    RecoveryCodeDialog shown(this, service_.issue_recovery_code());
    modal::exec(shown);
}

// A real sign-in first (counted and audited), then the change; the user signs in afterwards
// with the new PIN like anybody else.
void LoginDialog::change_pin() {
    service_.login(username_->text(), secret_->text());
    // Runs after the change whether it was made, cancelled or failed, since the login above must
    // not outlast it. The mode is worked out again because a legacy account may now have a PIN.
    const auto finish = [this] {
        service_.sign_out();
        secret_->clear();
        update_credential_mode();
    };
    try {
        PasswordDialog change(this, service_);
        modal::exec(change);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Works without a sign-in and leaves nobody signed in by itself; after the message the user enters
// the new PIN in the form.
void LoginDialog::reset_with_recovery_code() {
    RecoveryResetDialog reset(this, service_);
    if (modal::exec(reset) == QDialog::Accepted)
        info(this, QStringLiteral("PIN'iniz başarıyla sıfırlandı. Yeni PIN'inizle giriş "
                                  "yapabilirsiniz."));
}

}  // namespace zembra
