#pragma once

#include <QDialog>
#include <QString>

namespace zembra {

inline const QString DEFAULT_RECOVERY_INTRODUCTION = QStringLiteral(
    "Bu kurtarma kodu, PIN'inizi unutmanız durumunda gereklidir.\nGüvenli bir yerde saklayın.");

// Shows a freshly issued recovery code once. The code is already stored as a hash when this
// opens; the dialog only makes sure the user has seen it, so it ends through "Devam Et" alone,
// and only after the user confirms having saved the code.
class RecoveryCodeDialog : public QDialog {
    Q_OBJECT
  public:
    RecoveryCodeDialog(QWidget* parent, const QString& code,
                       const QString& introduction = DEFAULT_RECOVERY_INTRODUCTION);

    // Escape, Alt+F4 and the system menu end up here and are ignored.
    void reject() override;
};

}  // namespace zembra
