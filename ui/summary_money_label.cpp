/*
 * Shows an amount in the largest font tried that fits the label's width, starting at 16 pt when
 * emphasized and 14 pt otherwise. Construction, new text and a resize all end in fit, which
 * measures again and restyles the label only when the size changes.
 */
#include "ui/summary_money_label.h"

#include <QFontMetricsF>

namespace zembra {
namespace {

constexpr qreal SMALLEST = 8;
constexpr qreal STEP = 0.5;

}  // namespace

SummaryMoneyLabel::SummaryMoneyLabel(bool emphasized, QWidget* parent)
    : QLabel(parent), emphasized_(emphasized) {
    setObjectName(emphasized ? QStringLiteral("ledgerBalanceValue")
                             : QStringLiteral("ledgerSummaryValue"));
    setWordWrap(false);
    setMinimumWidth(0);
    // Ignored makes the layout disregard the text's own width, so a long amount shrinks instead of
    // pushing the dialog wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    fit();
}

// QLabel::setText is not virtual: a call through a QLabel pointer skips this fit, and the old size
// stays until the next resize.
void SummaryMoneyLabel::setText(const QString& text) {
    QLabel::setText(text);
    fit();
}

void SummaryMoneyLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void SummaryMoneyLabel::fit() {
    QFont font = this->font();
    font.setBold(true);
    const qreal room = contentsRect().width() - 2;
    qreal size = emphasized_ ? 16 : 14;
    // From 14 the loop tries 14, 13.5 and so on down to 8.5; if that is still too wide, 8 is
    // applied without being measured.
    while (size > SMALLEST) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(text()) <= room) break;
        size -= STEP;
    }
    if (size == applied_) return;
    applied_ = size;
    // Only the size is set here; the object name's rule keeps the weight and colour.
    setStyleSheet(QStringLiteral("font-size: %1pt;").arg(size));
}

}  // namespace zembra
