/*
 * Decodes code page 1254 and checks bytes for well-formed UTF-8; the two functions do not call
 * each other. Decoding accepts any input and gives one UTF-16 unit per byte, so its success says
 * nothing about the real encoding, while the check can say no.
 */
#include "import/codepage.h"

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
            // Elsewhere, ASCII included, the byte value is the code point.
            return byte;
    }
}

}  // namespace

QString from_windows_1254(QByteArrayView bytes) {
    // The buffer starts uninitialized; the loop fills all of it because each byte gives exactly
    // one unit.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(code_point(static_cast<unsigned char>(bytes[i])));
    return text;
}

bool is_utf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        // These bounds apply to the second byte alone, the one that reveals overlong forms,
        // surrogates and values that are too large.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // Must come before p[1] is read: a lead that needs two more bytes with only two bytes
        // left, itself included, is cut off and refused.
        if (end - p <= more) return false;
        if (p[1] < low || p[1] > high) return false;
        // For E2 82 AC, more is 2: 82 passes the bounds, AC passes here, and p moves on by 3.
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += more + 1;
    }
    // Empty input also arrives here and counts as UTF-8.
    return true;
}

}  // namespace zembra::importer
