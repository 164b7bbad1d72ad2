#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zembra::importer {

// Text in the Turkish Windows code page 1254, as older Windows programs store it.
QString from_windows_1254(QByteArrayView bytes);

// The text when the bytes are valid UTF-8, without a leading byte-order mark.
std::optional<QString> from_strict_utf8(QByteArrayView bytes);

}  // namespace zembra::importer
