#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace zembra::artwork {

// A Windows icon file holding every image: sizes below 256 as 32-bit bitmaps with their mask,
// 256 as PNG, which is how Windows itself stores the large size.
QByteArray ico_file(const QList<QImage>& images);

}  // namespace zembra::artwork
