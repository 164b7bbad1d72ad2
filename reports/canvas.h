#pragma once

#include "reports/layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRectF>

namespace zembra::reports {

// A painter on a paged device that takes positions and font sizes in points of the A4 page,
// whatever the device's resolution. The painter is ended however drawing stops.
class Canvas {
  public:
    // Refuses a device that cannot be opened for drawing.
    Canvas(QPagedPaintDevice& device, const PageSize& page);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Refuses when the device gives no further page.
    void new_page();
    // Ends drawing; the device writes out what it holds.
    void finish();

    // The text centred vertically in `rect`, aligned left or right, cut at its edges.
    void text(const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment align,
              const QColor& colour);
    void fill(const QRectF& rect, const QColor& colour);
    void image(const QRectF& rect, const QImage& image);

  private:
    QRectF on_device(const QRectF& rect) const;

    QPagedPaintDevice& device_;
    QPainter painter_;
    qreal scale_ = 1;       // device pixels per point
    qreal font_scale_ = 1;  // the device's own idea of a point, corrected to `scale_`
};

}  // namespace zembra::reports
