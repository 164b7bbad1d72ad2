#include "reports/canvas.h"

#include "core/error.h"

#include <algorithm>

namespace zembra::reports {

Canvas::Canvas(QPagedPaintDevice& device, const PageSize& page) : device_(device) {
    if (!painter_.begin(&device))
        throw UserError(QStringLiteral("Yazıcı / PDF çıktı aygıtı açılamadı."));
    // A device whose paintable area is smaller than A4 gets the whole page scaled into it.
    scale_ = std::min(qreal(device.width()) / page.width, qreal(device.height()) / page.height);
    const qreal dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 72;
    font_scale_ = scale_ / (dpi / 72.0);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    // A PDF would otherwise store pictures as JPEG, which blurs the edges of a logo's lettering.
    painter_.setRenderHint(QPainter::LosslessImageRendering);
}

Canvas::~Canvas() {
    if (painter_.isActive()) painter_.end();
}

void Canvas::new_page() {
    if (!device_.newPage()) throw UserError(QStringLiteral("Yeni çıktı sayfası oluşturulamadı."));
}

void Canvas::finish() {
    if (painter_.isActive()) painter_.end();
}

QRectF Canvas::on_device(const QRectF& rect) const {
    return {rect.x() * scale_, rect.y() * scale_, rect.width() * scale_, rect.height() * scale_};
}

void Canvas::text(const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment align,
                  const QColor& colour) {
    if (text.isEmpty()) return;
    QFont sized = font;
    sized.setPointSizeF(font.pointSizeF() * font_scale_);
    painter_.setFont(sized);
    painter_.setPen(colour);
    // Without Qt::TextDontClip the painter cuts text that would leave the rectangle.
    painter_.drawText(on_device(rect), int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

void Canvas::fill(const QRectF& rect, const QColor& colour) {
    painter_.fillRect(on_device(rect), colour);
}

void Canvas::image(const QRectF& rect, const QImage& image) {
    painter_.drawImage(on_device(rect), image);
}

}  // namespace zembra::reports
