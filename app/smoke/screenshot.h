#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace zembra::smoke {

// The window a person would be looking at: a modal dialog first, then the active window, then
// `fallback`, then any visible top-level window; none when nothing is on screen.
QWidget* window_in_front(QWidget* fallback);

// The window's own picture, as it paints itself.
QImage picture_of(QWidget& window);

// Writes the picture as PNG; false when the file cannot be written.
bool write_picture(const QImage& picture, const QString& path);

// The file name of a step's picture: its position, two digits, and its name.
QString picture_name(int position, const QString& step);

}  // namespace zembra::smoke
