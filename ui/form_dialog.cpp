#include "ui/form_dialog.h"

#include "ui/widgets.h"

#include <QDialogButtonBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

FormDialog::FormDialog(QWidget* parent, const QString& title, const QString& subtitle, int width)
    : QDialog(parent) {
    setWindowTitle(title);
    resize(width, 600);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->addWidget(label(title, QStringLiteral("section")));
    if (!subtitle.isEmpty()) outer->addWidget(label(subtitle, QStringLiteral("subheading")));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    form_ = new QFormLayout(body);
    form_->setSpacing(12);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(button(
                           QStringLiteral("Kaydet"), [this] { submit(); }, true),
                       QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

void FormDialog::submit() {
    accept();
}

}  // namespace zembra
