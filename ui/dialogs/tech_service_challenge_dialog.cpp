/*
 * Shows a support code, takes the one-time response together with a new PIN, and asks the service
 * to reset the PIN. Being a plain QDialog, it has its own error label and catches failures itself,
 * so a refused attempt leaves the window open with the entries intact. On success it stores the
 * new recovery code for the caller and then accepts.
 */
#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/dialogs/code_widgets.h"
#include "ui/dialogs/recovery_reset_dialog.h"
#include "ui/dialogs/tech_service_dialogs.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {
namespace {

QLineEdit* named(QLineEdit* field, const char* name) {
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

}  // namespace

// The user name is copied and has no field here, so the response is sent for the same account the
// caller passed in with the support code.
TechServiceChallengeDialog::TechServiceChallengeDialog(QWidget* parent, Service& service,
                                                       const QString& username,
                                                       const QString& support_code)
    : QDialog(parent), service_(service), username_(username) {
    setWindowTitle(QStringLiteral("Teknik Servis Destek Kodu"));
    resize(620, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 22);
    layout->addWidget(label(QStringLiteral("KORVA Teknik Servis'e aşağıdaki Destek Kodunu iletin:"),
                            QStringLiteral("section")));
    QLabel* code = _selectable_code_label(support_code, 12);
    code->setObjectName(QStringLiteral("code"));
    layout->addWidget(code);
    QLabel* status = label(QString());
    status->setAlignment(Qt::AlignCenter);
    // Captured by value, since the click comes after the constructor's reference may have ended.
    layout->addWidget(_copy_button([support_code] { return support_code; }, status), 0,
                      Qt::AlignHCenter);
    layout->addWidget(status);
    layout->addWidget(label(QStringLiteral("Teknik servis PIN kurtarma hizmeti ücretlidir."),
                            QStringLiteral("subheading")));
    layout->addWidget(
        label(QStringLiteral("Teknik servisten aldığınız tek kullanımlık kurtarma kodunu girin:")));
    response_ = named(line(), "response");
    response_->setPlaceholderText(QStringLiteral("KRV-XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-X"));
    layout->addWidget(response_);

    auto* pins = new QHBoxLayout;
    pins->addWidget(label(QStringLiteral("Yeni PIN")));
    pin_ = named(pin_line(), "pin");
    pins->addWidget(pin_);
    pins->addWidget(label(QStringLiteral("Yeni PIN tekrar")));
    pin_repeat_ = named(pin_line(), "pin_repeat");
    pins->addWidget(pin_repeat_);
    layout->addLayout(pins);
    error_ = _error_label();
    layout->addWidget(error_);
    layout->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(QStringLiteral("Vazgeç"), [this] { reject(); }));
    row->addWidget(button(
        QStringLiteral("PIN'i Sıfırla"), [this] { reset(); }, true));
    layout->addLayout(row);
}

void TechServiceChallengeDialog::reset() {
    // Clears the message of the previous attempt, so that an old refusal does not stand beside a
    // new result.
    error_->clear();
    try {
        // Throws on a mismatch before the service is called, so a mistyped PIN does not reach the
        // one-time response.
        _require_equal_pins(pin_->text(), pin_repeat_->text());
        auto [user, code] =
            service_.reset_pin_with_tech_service(username_, response_->text(), pin_->text());
        // Set before accept(), because the caller reads it as soon as the dialog returns and shows
        // the code only if the dialog was accepted and a value is present.
        new_recovery_code = code;
        accept();
    } catch (const UserError& refusal) {
        // A refusal carries its own text for the user. Other exceptions are logged first, then
        // shown in the wording failure_message() gives them.
        error_->setText(refusal.message());
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("User action failed"), failure);
        error_->setText(failure_message(failure));
    }
}

}  // namespace zembra
