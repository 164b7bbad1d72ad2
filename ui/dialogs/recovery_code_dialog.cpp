/*
 * Builds a modal page that shows a recovery code with a copy button and holds the user there until
 * a box is ticked. The window frame, the empty reject() and the disabled button work together to
 * leave accept() as the way out.
 */
#include "ui/dialogs/recovery_code_dialog.h"

#include "ui/dialogs/code_widgets.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace zembra {

RecoveryCodeDialog::RecoveryCodeDialog(QWidget* parent, const QString& code,
                                       const QString& introduction)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("PIN Kurtarma Kodu"));
    // Customising the hints and naming only the title leaves out the close button and the system
    // menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(580, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 22);
    layout->addWidget(label(QStringLiteral("PIN Kurtarma Kodunuz"), QStringLiteral("section")));
    layout->addWidget(label(introduction, QStringLiteral("subheading")));
    QLabel* shown = _selectable_code_label(code, 15);
    shown->setObjectName(QStringLiteral("code"));
    layout->addWidget(shown);
    QLabel* status = label(QString());
    status->setAlignment(Qt::AlignCenter);
    // The code is captured by value because the constructor's reference may be gone by the time of
    // a click.
    layout->addWidget(_copy_button([code] { return code; }, status), 0, Qt::AlignHCenter);
    layout->addWidget(status);
    layout->addStretch();

    auto* saved = new QCheckBox(QStringLiteral("Bu kodu güvenli bir yere kaydettim."));
    layout->addWidget(saved);
    QPushButton* proceed = button(
        QStringLiteral("Devam Et"), [this] { accept(); }, true);
    proceed->setEnabled(false);
    // The button follows the box both ways: clearing the tick disables it again.
    connect(saved, &QCheckBox::toggled, proceed, &QPushButton::setEnabled);
    layout->addWidget(proceed);
}

void RecoveryCodeDialog::reject() {}

}  // namespace zembra
