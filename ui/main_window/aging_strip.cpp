/*
 * Builds a row of checkable buttons, one for each dated age group and one that clears the choice,
 * followed by a label for the undated amount. A click ends in choose, which stores the new choice,
 * sets the checked state of the buttons from it and then emits choice_changed, so a listener
 * reading chosen() gets the new value. show_totals rewrites the amounts and the lateness look but
 * leaves the choice alone. in_age_group is the row test that goes with the choice.
 */
#include "ui/main_window/aging_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace zembra {
namespace {

QString two_lines(const QString& caption, const QString& amount) {
    return caption + u'\n' + amount;
}

}  // namespace

AgingStrip::AgingStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aging_strip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    all_ = new QPushButton(QStringLiteral("Tümü"));
    all_->setObjectName(QStringLiteral("agingGroup"));
    all_->setCheckable(true);
    all_->setChecked(true);
    all_->setCursor(Qt::PointingHandCursor);
    all_->setToolTip(QStringLiteral("Yaşlandırma süzgecini kaldırır."));
    connect(all_, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    layout->addWidget(all_);
    // The index doubles as the enum value and the caption index, so all three must keep the same
    // order.
    for (size_t i = 0; i < groups_.size(); ++i) {
        const auto group = static_cast<ledger::AgeGroup>(i);
        auto* button = new QPushButton(two_lines(ledger::AGE_GROUP_CAPTIONS[i], QString()));
        button->setObjectName(QStringLiteral("agingGroup"));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("group", int(i));
        button->setToolTip(
            QStringLiteral("Listeyi bu gruba süzer; ikinci tıklama süzgeci kaldırır."));
        // The button has already toggled itself when clicked arrives; choose then sets the state
        // anew, so clicking the chosen group leaves it unchecked and "Tümü" checked.
        connect(button, &QPushButton::clicked, this,
                [this, group] { choose(chosen_ == group ? std::nullopt : std::optional(group)); });
        layout->addWidget(button, 1);
        groups_[i] = button;
    }
    undated_ = new QLabel;
    undated_->setObjectName(QStringLiteral("agingUndated"));
    undated_->setToolTip(
        QStringLiteral("Vadesi girilmemiş borçlar ve ödemeler; tahsilat "
                       "listesinde yer almaz."));
    layout->addWidget(undated_, 1);
}

void AgingStrip::show_totals(const ledger::Aging& totals,
                             const std::function<QString(qint64)>& format) {
    for (size_t i = 0; i < groups_.size(); ++i) {
        const qint64 amount = totals.open[i];
        groups_[i]->setText(two_lines(ledger::AGE_GROUP_CAPTIONS[i], format(amount)));
        // Late groups that hold money stand out in the lateness colour.
        const bool late = i > size_t(ledger::AgeGroup::NotDue) && amount > 0;
        // Style rules that depend on a property are applied when a widget is polished, so a
        // changed value needs a new polish to show. An unset property reads as false.
        if (groups_[i]->property("late").toBool() != late) {
            groups_[i]->setProperty("late", late);
            groups_[i]->style()->unpolish(groups_[i]);
            groups_[i]->style()->polish(groups_[i]);
        }
    }
    undated_->setText(
        two_lines(ledger::AGE_GROUP_CAPTIONS[DATED], format(totals[ledger::AgeGroup::Undated])));
}

// Undated has no button and gives null.
QPushButton* AgingStrip::group_button(ledger::AgeGroup group) const {
    const auto index = static_cast<size_t>(group);
    return index < groups_.size() ? groups_[index] : nullptr;
}

void AgingStrip::choose(std::optional<ledger::AgeGroup> group) {
    chosen_ = group;
    // setChecked emits toggled, not clicked, so these calls do not lead back into choose.
    all_->setChecked(!group);
    for (size_t i = 0; i < groups_.size(); ++i)
        groups_[i]->setChecked(group && static_cast<size_t>(*group) == i);
    emit choice_changed();
}

bool in_age_group(qint64 item_id, qint64 days_past_due, std::optional<ledger::AgeGroup> group) {
    if (!group) return true;
    return item_id > 0 && ledger::age_group(days_past_due) == *group;
}

}  // namespace zembra
