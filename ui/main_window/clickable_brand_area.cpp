/*
 * Runs the given callback on a left-button press, then passes every press on to QFrame; an empty
 * callback is simply skipped.
 */
#include "ui/main_window/clickable_brand_area.h"

#include <QMouseEvent>

namespace zembra {

ClickableBrandArea::ClickableBrandArea(std::function<void()> callback, QWidget* parent)
    : QFrame(parent), callback_(std::move(callback)) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableBrandArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && callback_) callback_();
    QFrame::mousePressEvent(event);
}

}  // namespace zembra
