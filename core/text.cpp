/*
 * Turns text into a form for case-insensitive comparison that follows the Turkish dotted and
 * dotless i. Text without special code points takes a short path through Qt's own folding; the
 * rest is folded code point by code point with the included table.
 */
#include "core/text.h"

#include <QList>

#include <algorithm>
#include <array>

namespace zembra {
namespace {

// A folding yields up to three code points; unused places are zero and skipped by fold.
struct FullFolding {
    char32_t from;
    std::array<char32_t, 3> to;
};

constexpr FullFolding FULL_FOLDINGS[] = {
#include "core/case_folding_table.inc"
};

// The binary search needs the table sorted by ascending source code point.
const FullFolding* full_folding(char32_t code_point) {
    auto it = std::lower_bound(
        std::begin(FULL_FOLDINGS), std::end(FULL_FOLDINGS), code_point,
        [](const FullFolding& entry, char32_t value) { return entry.from < value; });
    return it != std::end(FULL_FOLDINGS) && it->from == code_point ? &*it : nullptr;
}

// QString::fromUcs4 would take a lone U+FEFF for a byte-order mark and drop it.
QString code_point_text(char32_t code_point) {
    const auto units = QChar::fromUcs4(code_point);
    return QStringView(units).toString();
}

}  // namespace

QString fold(const QString& text) {
    QString turkish = text;
    turkish.replace(QChar(0x0130), QChar(u'i')).replace(QChar(u'I'), QChar(0x0131));
    const bool simple = std::none_of(turkish.begin(), turkish.end(), [](QChar ch) {
        return ch.unicode() >= 0xDF && (ch.isSurrogate() || full_folding(ch.unicode()));
    });
    if (simple) return turkish.toCaseFolded();

    QString out;
    out.reserve(turkish.size());
    for (const uint code_point : turkish.toUcs4()) {
        if (const FullFolding* entry = full_folding(char32_t(code_point))) {
            for (char32_t target : entry->to)
                if (target != 0) out += code_point_text(target);
        } else {
            out += code_point_text(char32_t(code_point)).toCaseFolded();
        }
    }
    return out;
}

}  // namespace zembra
