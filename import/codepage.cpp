#include "import/codepage.h"

#include <QStringDecoder>

#include <array>

namespace zembra::importer {
namespace {

// 0x80-0x9F of code page 1254; 0 marks the five undefined positions, kept as U+FFFD.
constexpr std::array<char16_t, 32> HIGH_CONTROL{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

char16_t code_point(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t c = HIGH_CONTROL[byte - 0x80];
        return c == 0 ? char16_t(0xFFFD) : c;
    }
    // The six letters where 1254 differs from Latin-1 above 0x9F.
    switch (byte) {
        case 0xD0:
            return 0x011E;  // Ğ
        case 0xDD:
            return 0x0130;  // İ
        case 0xDE:
            return 0x015E;  // Ş
        case 0xF0:
            return 0x011F;  // ğ
        case 0xFD:
            return 0x0131;  // ı
        case 0xFE:
            return 0x015F;  // ş
        default:
            return byte;
    }
}

}  // namespace

QString from_windows_1254(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(code_point(static_cast<unsigned char>(bytes[i])));
    return text;
}

std::optional<QString> from_strict_utf8(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace zembra::importer
