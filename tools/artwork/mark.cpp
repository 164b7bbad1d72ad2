#include "tools/artwork/mark.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace zembra::artwork {
namespace {

const QColor BLUE(0x28, 0x68, 0xbc);       // #2868bc
const QColor DEEP_BLUE(0x24, 0x5f, 0xa8);  // #245fa8
const QColor TILE_EDGE(0xc9, 0xdb, 0xf2);

// A bold geometric Z in a unit square; the diagonal is as thick as the bars.
QPolygonF z_shape() {
    return QPolygonF({{0.27, 0.23},
                      {0.73, 0.23},
                      {0.73, 0.345},
                      {0.435, 0.655},
                      {0.73, 0.655},
                      {0.73, 0.77},
                      {0.27, 0.77},
                      {0.27, 0.655},
                      {0.565, 0.345},
                      {0.27, 0.345}});
}

void paint_tile(QPainter& painter, qreal size) {
    const qreal edge = std::max(1.0, size / 64.0);
    const QRectF tile(edge / 2, edge / 2, size - edge, size - edge);
    painter.setPen(QPen(TILE_EDGE, edge));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(tile, size * 0.22, size * 0.22);
}

void paint_z(QPainter& painter, const QRectF& box) {
    QTransform to_box;
    to_box.translate(box.left(), box.top());
    to_box.scale(box.width(), box.height());
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, BLUE);
    shade.setColorAt(1, DEEP_BLUE);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPolygon(to_box.map(z_shape()));
    // The bar across the diagonal reads as a currency sign; at 32 pixels and less it would
    // only blur the letter, so the small icons show the plain Z.
    if (box.width() < 40) return;
    const QRectF gap = to_box.mapRect(QRectF(0.33, 0.455, 0.34, 0.09));
    const QRectF bar = to_box.mapRect(QRectF(0.35, 0.475, 0.30, 0.05));
    painter.setBrush(Qt::white);
    painter.drawRect(gap);
    painter.setBrush(DEEP_BLUE);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
}

}  // namespace

QImage paint_mark(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_tile(painter, size);
    // At icon sizes of a few pixels the letter fills more of its tile to stay readable.
    const qreal zoom = size < 32 ? 1.35 : 1.0;
    const qreal side = size * zoom;
    paint_z(painter, QRectF((size - side) / 2, (size - side) / 2, side, side));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage paint_wordmark(const QString& font_family, int height) {
    const int width = height * 3;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    const int mark_size = qRound(height * 0.78);
    const int margin = (height - mark_size) / 2;
    painter.drawImage(QPoint(margin, margin), paint_mark(mark_size));

    QFont font(font_family);
    font.setPixelSize(qRound(height * 0.40));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    QPainterPath word;
    word.addText(0, 0, font, QStringLiteral("ZEMBRA"));
    // Centre the capitals on the mark's middle, whatever the face's ascent.
    const QRectF bounds = word.boundingRect();
    const qreal left = margin + mark_size + height * 0.16 - bounds.left();
    const qreal top = height / 2.0 - bounds.center().y();
    painter.translate(left, top);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DEEP_BLUE);
    painter.drawPath(word);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace zembra::artwork
