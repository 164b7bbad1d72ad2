#pragma once

#include <QImage>
#include <QString>

namespace zembra::artwork {

// The product mark: a blue "Z" with a money bar on a white rounded tile, drawn directly at
// `size` pixels so that the small icon sizes stay crisp instead of being scaled down.
QImage paint_mark(int size);

// The mark followed by the word ZEMBRA, on a transparent ground, three times as wide as high.
QImage paint_wordmark(const QString& font_family, int height);

}  // namespace zembra::artwork
