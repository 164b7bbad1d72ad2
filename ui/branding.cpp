/*
 * Locates the bundled assets beside the executable and paints the logo, which is loaded once at
 * construction and rescaled on each paint to the screen's pixel density.
 */
#include "ui/branding.h"

#include "core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <cmath>

namespace zembra {

QString AssetPath::path() const {
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"));
    // An empty name yields the folder itself.
    return *name_ ? folder.filePath(QString::fromUtf8(name_)) : folder.path();
}

CorporateLogo::CorporateLogo(QWidget* parent) : QWidget(parent), picture_(LOGO.path()) {
    if (picture_.isNull())
        throw UserError(QStringLiteral("Paket içindeki ZEMBRA logosu yüklenemedi."));
    setFixedSize(150, 150);
    setAccessibleName(QStringLiteral("ZEMBRA kurumsal logosu"));
}

void CorporateLogo::paintEvent(QPaintEvent*) {
    const QSize shown = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    // At ratio 1.5 a square picture becomes 225 device pixels wide for its 150 logical ones.
    QPixmap sharp = picture_.scaled(static_cast<int>(std::lround(shown.width() * ratio)),
                                    static_cast<int>(std::lround(shown.height() * ratio)),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Without the ratio, that copy would be drawn 225 logical units wide and be cut off by the
    // widget.
    sharp.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap((width() - shown.width()) / 2, (height() - shown.height()) / 2, sharp);
}

}  // namespace zembra
