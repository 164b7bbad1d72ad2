#pragma once

#include <QByteArrayView>
#include <QString>

namespace zembra::importer {

// Text in the Turkish Windows code page 1254, as older Windows programs store it.
QString from_windows_1254(QByteArrayView bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), checked without decoding them.
bool is_utf8(QByteArrayView bytes);

}  // namespace zembra::importer
