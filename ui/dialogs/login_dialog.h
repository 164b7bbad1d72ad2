#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QValidator;

namespace zembra {

class Service;

// The first window of every cycle: the first-run setup of the administrator on a data file
// without users, otherwise the sign-in with user name and PIN (or a legacy account's old
// password), with the PIN change and the two ways of recovering a forgotten PIN. It ends
// accepted only with a user signed in who may work; ending any other way signs out again.
class LoginDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LoginDialog(Service& service);

    bool setup_mode() const { return setup_; }
    void done(int result) override;

  private:
    QWidget* build_story();
    QLayout* build_form();
    void add_recovery_buttons(QLayout* layout);
    void update_credential_mode();
    void sign_in();
    void complete_sign_in();
    void offer_recovery_code();
    void offer_replacement_code();
    void change_pin();
    void reset_with_recovery_code();

    Service& service_;
    bool setup_;
    // Kept until shown, so that a first run whose sign-in failed still shows its code.
    std::optional<QString> first_run_code_;
    QLabel* hint_;
    QLineEdit* username_;
    QLabel* credential_label_;
    QLineEdit* secret_;
    QLineEdit* secret_repeat_ = nullptr;
    QLabel* error_;
    QValidator* pin_rule_;
};

}  // namespace zembra
