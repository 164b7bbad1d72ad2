/*
 * Chooses the window to show, renders it to an image, and names and saves the file. The image
 * comes from the widget's own painting, so other windows lying over it do not appear.
 */
#include "app/smoke/screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace zembra::smoke {

QWidget* window_in_front(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (fallback && fallback->isVisible()) return fallback;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow()) return window;
    return nullptr;
}

QImage picture_of(QWidget& window) {
    // Labels changed just before still wait for their layout to make room for the new text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window.grab().toImage();
}

bool write_picture(const QImage& picture, const QString& path) {
    // A null image is refused before a file is touched.
    return !picture.isNull() && picture.save(path, "PNG");
}

QString picture_name(int position, const QString& step) {
    // Position 7 and step "login" give "07_login.png"; the leading zero keeps names in step order.
    return QStringLiteral("%1_%2.png").arg(position, 2, 10, QLatin1Char('0')).arg(step);
}

}  // namespace zembra::smoke
