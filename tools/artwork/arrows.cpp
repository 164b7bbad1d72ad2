/*
 * Draws an up or down chevron on a transparent square. Coordinates stay in a 10-unit grid that the
 * painter scales, so scale 2 gives the same shape on 20 by 20 pixels.
 */
#include "tools/artwork/arrows.h"

#include <QPainter>
#include <QPainterPath>

namespace zembra::artwork {

QImage paint_chevron(bool up, int scale) {
    constexpr int SIZE = 10;
    QImage image(SIZE * scale, SIZE * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // The header text colour of the theme: quiet beside the field's own text.
    painter.setPen(QPen(QColor(0x60, 0x71, 0x86), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    // y grows downwards, so the tip of an upward chevron has the smaller value.
    const qreal tip = up ? 3.2 : 6.8;
    const qreal ends = up ? 6.8 : 3.2;
    chevron.moveTo(1.8, ends);
    chevron.lineTo(5.0, tip);
    chevron.lineTo(8.2, ends);
    painter.drawPath(chevron);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace zembra::artwork
