#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace zembra {

class Service;

// The seven paragraphs the user reads before the normal recovery code is revoked for good.
extern const QString TECH_SERVICE_WARNING;

// The serious confirmation of the technical-service recovery; accepted only with a user name.
class TechServiceConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TechServiceConfirmDialog(QWidget* parent);

    QLineEdit* username;

  private:
    void activate();

    QLabel* error_;
};

// Shows the support code for the technical service and takes its response and the new PIN.
// The same support code can be answered again after a refusal.
class TechServiceChallengeDialog : public QDialog {
    Q_OBJECT
  public:
    TechServiceChallengeDialog(QWidget* parent, Service& service, const QString& username,
                               const QString& support_code);

    // Set by a successful reset: the account's new recovery code, still to be shown once.
    std::optional<QString> new_recovery_code;

  private:
    void reset();

    Service& service_;
    QString username_;
    QLineEdit* response_;
    QLineEdit* pin_;
    QLineEdit* pin_repeat_;
    QLabel* error_;
};

// The whole technical-service flow from the sign-in dialog: confirmation, safety copy, switch
// to technical-service mode, support code, response and new PIN, then the new recovery code.
void run_tech_service_recovery(QWidget* parent, Service& service);

}  // namespace zembra
