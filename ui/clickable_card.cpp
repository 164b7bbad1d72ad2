#include "ui/clickable_card.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zembra {

ClickableCard::ClickableCard(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableCard::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps the release with this card instead of its parent.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the card before release is the user changing their mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ClickableCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            emit clicked();
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}

}  // namespace zembra
