#include "ui/form_dialog.h"

#include "ui/widgets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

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
    // The fields line up with the title above and the buttons below.
    form_->setContentsMargins(0, 0, 0, 0);
    form_->setSpacing(12);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox;
    save_ = button(
        QStringLiteral("Kaydet"), [this] { submit(); }, true);
    buttons->addButton(save_, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

void FormDialog::submit() {
    accept();
}

void FormDialog::add_row(const QString& caption, QWidget* widget) {
    // The form puts a caption at its field's top edge; given the height of a one-line input
    // and centred, it sits level with the field's text, also beside a taller field.
    QLineEdit one_line;
    one_line.ensurePolished();
    widget->ensurePolished();
    auto* text = new QLabel(caption);
    text->setBuddy(widget);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setMinimumHeight(std::min(widget->sizeHint().height(), one_line.sizeHint().height()));
    form_->addRow(text, widget);
}

}  // namespace zembra
