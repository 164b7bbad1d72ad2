#include "ui/form_dialog.h"

#include "ui/widgets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace zembra {
namespace {

// The widget that really takes the focus for `widget`, following focus proxies.
QWidget* focus_target(QWidget* widget) {
    while (widget->focusProxy()) widget = widget->focusProxy();
    return widget;
}

// The widgets of `widget` that Tab can reach, itself first, then its children as created;
// never a popup of its own, such as a combo box's list.
void add_tab_stops(QWidget* widget, const QWidget* window, std::vector<QWidget*>& stops) {
    std::vector<QWidget*> candidates{widget};
    for (QWidget* child : widget->findChildren<QWidget*>()) candidates.push_back(child);
    for (QWidget* candidate : candidates) {
        QWidget* target = focus_target(candidate);
        if (target->window() != window || !(target->focusPolicy() & Qt::TabFocus)) continue;
        if (std::find(stops.begin(), stops.end(), target) == stops.end()) stops.push_back(target);
    }
}

void add_tab_stops(QLayoutItem* item, const QWidget* window, std::vector<QWidget*>& stops) {
    if (!item) return;
    if (QWidget* widget = item->widget()) {
        add_tab_stops(widget, window, stops);
    } else if (QLayout* layout = item->layout()) {
        for (int index = 0; index < layout->count(); ++index)
            add_tab_stops(layout->itemAt(index), window, stops);
    }
}

}  // namespace

FormDialog::FormDialog(QWidget* parent, const QString& title, const QString& subtitle, int width)
    : QDialog(parent) {
    setWindowTitle(title);
    resize(width, 600);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->addWidget(label(title, QStringLiteral("section")));
    if (!subtitle.isEmpty()) outer->addWidget(label(subtitle, QStringLiteral("subheading")));

    auto* scroll = new QScrollArea;
    // Tab walks the fields; the area scrolls to the one with the focus by itself.
    scroll->setFocusPolicy(Qt::NoFocus);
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

    buttons_ = new QDialogButtonBox;
    save_ = button(
        QStringLiteral("Kaydet"), [this] { submit(); }, true);
    buttons_->addButton(save_, QDialogButtonBox::ActionRole);
    buttons_->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons_);
}

void FormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    arrange_focus();
}

// The buttons exist before any row, so without this the focus chain would begin with them.
void FormDialog::arrange_focus() {
    std::vector<QWidget*> fields;
    for (int row = 0; row < form_->rowCount(); ++row)
        for (const auto role :
             {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
            add_tab_stops(form_->itemAt(row, role), this, fields);

    QList<QAbstractButton*> buttons = buttons_->buttons();
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    std::vector<QWidget*> stops = fields;
    for (QAbstractButton* box_button : buttons)
        if (std::find(stops.begin(), stops.end(), box_button) == stops.end())
            stops.push_back(box_button);
    for (std::size_t index = 1; index < stops.size(); ++index)
        QWidget::setTabOrder(stops[index - 1], stops[index]);

    const auto is_field = [&](QWidget* widget) {
        return std::find(fields.begin(), fields.end(), widget) != fields.end();
    };
    if (fields.empty() || is_field(focusWidget())) return;
    const auto first = std::find_if(fields.begin(), fields.end(), [](QWidget* field) {
        return field->isVisibleTo(field->window()) && field->isEnabled();
    });
    if (first != fields.end()) (*first)->setFocus(Qt::TabFocusReason);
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
