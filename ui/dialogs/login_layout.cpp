// The look of the sign-in dialog: the story card on the left, the form on the right.
#include "core/config.h"
#include "core/service.h"
#include "ui/branding.h"
#include "ui/dialogs/code_widgets.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/tech_service_dialogs.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QValidator>

namespace zembra {

// A data file without users starts in setup mode. setup_ has to be known before build_form() runs,
// because the form's texts, the repeat field and the recovery buttons depend on it. The widgets
// are chosen once: complete_sign_in() clearing setup_ later does not rebuild them.
LoginDialog::LoginDialog(Service& service)
    : service_(service),
      setup_(service.db()
                 .connection()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM users"))
                 .toLongLong() == 0) {
    setWindowTitle(config::APP_NAME + QStringLiteral(" • Giriş"));
    setModal(true);
    resize(890, 555);
    auto* halves = new QHBoxLayout(this);
    halves->setContentsMargins(30, 30, 30, 30);
    halves->addWidget(build_story(), 1);
    halves->addLayout(build_form(), 1);
    // The connection comes after build_form(), which creates username_ and the widgets that
    // update_credential_mode() changes. In setup mode there is no account to look up, so neither
    // the connection nor the first update is made.
    if (!setup_) {
        // A refusal such as a lock-out belongs to the name it was given for.
        connect(username_, &QLineEdit::textChanged, this, [this] {
            error_->clear();
            // The lookup queries the database at each change of the name, and an exception must
            // not travel through Qt's signal delivery.
            guarded(this, [this] { update_credential_mode(); });
        });
        // No change signal has arrived yet, so the first state is set by hand; the empty name
        // selects the PIN form.
        update_credential_mode();
    }
}

// The card is created without a parent; adding it to the dialog's layout makes the dialog its
// owner. The stretches above and below the headings share the spare height, keeping the logo at
// the top and the last line at the bottom.
QWidget* LoginDialog::build_story() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 35, 28, 35);
    layout->addWidget(new CorporateLogo, 0, Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(label(QStringLiteral("Hesaplarınız net.\nTahsilatlarınız takipte."),
                            QStringLiteral("heading")));
    layout->addWidget(label(QStringLiteral("Cari hesap, vade ve hatırlatmalarınız\ntek bir "
                                           "güvenli çalışma alanında."),
                            QStringLiteral("subheading")));
    layout->addStretch();
    layout->addWidget(
        label(QStringLiteral("●  Çevrimdışı çalışır   ·   Verileriniz bu bilgisayarda"),
              QStringLiteral("subheading")));
    return card;
}

// Creates the widgets behind hint_, username_, credential_label_, secret_, error_ and pin_rule_,
// none of which may be used before this has run. The widgets get their parent when the constructor
// adds the returned layout to its own.
QLayout* LoginDialog::build_form() {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(32, 20, 10, 20);
    layout->addStretch();
    layout->addWidget(label(config::APP_NAME, QStringLiteral("brand")));
    layout->addWidget(
        label(setup_ ? QStringLiteral("İlk kurulum") : QStringLiteral("Tekrar hoş geldiniz"),
              QStringLiteral("section")));
    hint_ = label(setup_ ? QStringLiteral("Yönetici hesabınız için tam 4 rakamdan oluşan bir PIN "
                                          "belirleyin.")
                         : QStringLiteral("Devam etmek için 4 haneli PIN'inizi girin."),
                  QStringLiteral("subheading"));
    layout->addWidget(hint_);
    layout->addSpacing(16);

    layout->addWidget(label(QStringLiteral("Kullanıcı adı")));
    username_ = line(setup_ ? QStringLiteral("admin") : QString());
    username_->setObjectName(QStringLiteral("username"));
    username_->setPlaceholderText(QStringLiteral("Kullanıcı adınız"));
    layout->addWidget(username_);
    credential_label_ = label(QStringLiteral("PIN"));
    layout->addWidget(credential_label_);
    secret_ = pin_line();
    secret_->setObjectName(QStringLiteral("secret"));
    // Remembers the validator that pin_line() placed under the editor, so that it can be restored
    // after a legacy account had it removed.
    pin_rule_ = secret_->findChild<QValidator*>();
    layout->addWidget(secret_);
    // Outside setup mode secret_repeat_ stays null, so it may be read only while setup_ is true,
    // as complete_sign_in() does.
    if (setup_) {
        layout->addWidget(label(QStringLiteral("PIN tekrar")));
        secret_repeat_ = pin_line();
        secret_repeat_->setObjectName(QStringLiteral("secret_repeat"));
        layout->addWidget(secret_repeat_);
    }
    error_ = _error_label();
    layout->addWidget(error_);

    QPushButton* primary = button(
        setup_ ? QStringLiteral("Hesabı oluştur") : QStringLiteral("Giriş yap"),
        [this] { sign_in(); }, true);
    // Return in one of the line edits presses the dialog's default button and so starts sign_in().
    primary->setDefault(true);
    layout->addWidget(primary);
    if (!setup_) add_recovery_buttons(layout);
    layout->addStretch();
    return layout;
}

// These three act on an existing account, which is why the setup form goes without them.
void LoginDialog::add_recovery_buttons(QLayout* layout) {
    layout->addWidget(button(QStringLiteral("PIN değiştir"), [this] { change_pin(); }));
    layout->addWidget(button(QStringLiteral("Kurtarma kodu ile PIN sıfırla"),
                             [this] { reset_with_recovery_code(); }));
    layout->addWidget(button(QStringLiteral("Teknik servis desteği ile PIN kurtar"),
                             [this] { run_tech_service_recovery(this, service_); }));
}

}  // namespace zembra
