#include "core/collation.h"

#include <sqlite3.h>

#include <QChar>

#include <algorithm>
#include <array>

namespace zembra::collation {
namespace {

// Weights of UTF-16 code units; 0 means the unit takes no part in the order.
constexpr char16_t IGNORED = 0;
constexpr char16_t OTHER_SIGN = 0x00A0;
constexpr char16_t DIGITS = 0x0100;
constexpr char16_t LETTERS = 0x0200;
// Latin letters below U+0250 that are neither Turkish nor an ASCII letter with an accent.
constexpr char16_t OTHER_LATIN = 0x0240;
// Everything from U+0250 up keeps its own order above those.
constexpr char16_t SHIFT = 0x0400;
constexpr char32_t TABLED = 0x0250;

constexpr std::u16string_view ALPHABET = u"abcçdefgğhıijklmnoöpqrsştuüvwxyz";

char16_t letter_weight(char16_t small) {
    const auto at = ALPHABET.find(small);
    return at == std::u16string_view::npos ? IGNORED : char16_t(LETTERS + at);
}

// The Turkish capitals first: the general case folding would make İ into i + a dot.
char16_t turkish_small(char16_t unit) {
    switch (unit) {
        case u'I':
            return u'ı';
        case u'İ':
            return u'i';
        case u'Ç':
            return u'ç';
        case u'Ğ':
            return u'ğ';
        case u'Ö':
            return u'ö';
        case u'Ş':
            return u'ş';
        case u'Ü':
            return u'ü';
        default:
            return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    }
}

char16_t sign_or_digit_weight(char16_t unit) {
    const QChar ch(unit);
    if (ch.isMark()) return IGNORED;
    if (ch.isDigit()) return char16_t(DIGITS + ch.digitValue());
    if (ch.isSpace()) return u' ';
    if (unit < 0x80) return unit == 0 ? IGNORED : unit;
    return OTHER_SIGN;
}

char16_t computed_weight(char16_t unit) {
    const QChar ch(unit);
    if (!ch.isLetter() && !ch.isSurrogate()) return sign_or_digit_weight(unit);
    const char16_t small = turkish_small(unit);
    if (const char16_t weight = letter_weight(small); weight != IGNORED) return weight;
    if (unit < TABLED) {
        // An ASCII letter with an accent sorts as the letter: â, é, ñ.
        const QString parts = ch.decomposition();
        if (!parts.isEmpty() && parts.at(0).unicode() < 0x80 && parts.at(0).isLetter())
            return letter_weight(turkish_small(parts.at(0).unicode()));
        const char32_t folded = QChar::toCaseFolded(char32_t(unit));
        if (folded >= 0x00C0 && folded < TABLED) return char16_t(OTHER_LATIN + (folded - 0x00C0));
    }
    const char32_t folded = ch.isSurrogate() ? unit : QChar::toCaseFolded(char32_t(unit));
    return folded >= 0x10000 - SHIFT ? char16_t(0xFFFF) : char16_t(folded + SHIFT);
}

const std::array<char16_t, TABLED>& table() {
    static const std::array<char16_t, TABLED> weights = [] {
        std::array<char16_t, TABLED> built{};
        for (char32_t unit = 0; unit < TABLED; ++unit)
            built[unit] = computed_weight(char16_t(unit));
        return built;
    }();
    return weights;
}

char16_t weight(char16_t unit) {
    return unit < TABLED ? table()[unit] : computed_weight(unit);
}

// I with a combining dot above is İ written in two parts.
constexpr char16_t COMBINING_DOT = 0x0307;

// The weights of a text one by one, ignored units passed over; 0 once the text is spent.
class Utf16Weights {
  public:
    explicit Utf16Weights(QStringView text) : at_(text.utf16()), end_(at_ + text.size()) {}
    char16_t next() {
        while (at_ != end_) {
            const char16_t unit = *at_++;
            if (unit == u'I' && at_ != end_ && *at_ == COMBINING_DOT) return weight(u'i');
            if (const char16_t w = weight(unit); w != IGNORED) return w;
        }
        return IGNORED;
    }

  private:
    const char16_t* at_;
    const char16_t* end_;
};

// The same over UTF-8, read as the UTF-16 units the same text would have.
class Utf8Weights {
  public:
    explicit Utf8Weights(std::string_view text)
        : at_(reinterpret_cast<const unsigned char*>(text.data())), end_(at_ + text.size()) {}
    char16_t next() {
        while (true) {
            char16_t unit;
            if (pending_ != 0) {
                unit = pending_;
                pending_ = 0;
            } else if (at_ == end_) {
                return IGNORED;
            } else {
                unit = decode();
            }
            if (unit == u'I' && end_ - at_ >= 2 && at_[0] == 0xCC && at_[1] == 0x87)
                return weight(u'i');
            if (const char16_t w = weight(unit); w != IGNORED) return w;
        }
    }

  private:
    char16_t decode() {
        const unsigned char lead = *at_++;
        int more = 0;
        char32_t code = lead;
        if (lead >= 0xF0) {
            more = 3;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xC0) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            return 0xFFFD;
        }
        for (; more > 0; --more) {
            if (at_ == end_ || (*at_ & 0xC0) != 0x80) return 0xFFFD;
            code = (code << 6) | (*at_++ & 0x3F);
        }
        if (code < 0x10000) return char16_t(code);
        if (code > 0x10FFFF) return 0xFFFD;
        code -= 0x10000;
        pending_ = char16_t(0xDC00 + (code & 0x3FF));
        return char16_t(0xD800 + (code >> 10));
    }

    const unsigned char* at_;
    const unsigned char* end_;
    char16_t pending_ = 0;
};

template <class Weights>
int compare_weights(Weights a, Weights b) {
    while (true) {
        const char16_t left = a.next();
        const char16_t right = b.next();
        if (left != right) return left < right ? -1 : 1;
        if (left == IGNORED) return 0;
    }
}

// Equal units give equal weights, so the comparison starts where the texts first differ: at
// the start of the character holding that unit, and one further back after an I, which a
// combining dot may turn into İ.
template <class Unit, class Inside>
size_t common_start(const Unit* a, size_t a_size, const Unit* b, size_t b_size, Inside inside) {
    const size_t shorter = std::min(a_size, b_size);
    size_t at = 0;
    while (at < shorter && a[at] == b[at]) ++at;
    while (at > 0 && ((at < a_size && inside(a[at])) || (at < b_size && inside(b[at])))) --at;
    if (at > 0 && a[at - 1] == Unit('I')) --at;
    return at;
}

int sqlite_compare(void*, int left_size, const void* left, int right_size, const void* right) {
    return compare_utf8({static_cast<const char*>(left), size_t(left_size)},
                        {static_cast<const char*>(right), size_t(right_size)});
}

}  // namespace

QString sort_key(QStringView text) {
    QString key(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    qsizetype length = 0;
    Utf16Weights weights(text);
    for (char16_t w; (w = weights.next()) != IGNORED;) out[length++] = w;
    key.truncate(length);
    return key;
}

int compare(QStringView a, QStringView b) {
    const size_t from = common_start(a.utf16(), size_t(a.size()), b.utf16(), size_t(b.size()),
                                     [](char16_t unit) { return QChar::isLowSurrogate(unit); });
    return compare_weights(Utf16Weights(a.sliced(qsizetype(from))),
                           Utf16Weights(b.sliced(qsizetype(from))));
}

int compare_utf8(std::string_view a, std::string_view b) {
    const size_t from = common_start(a.data(), a.size(), b.data(), b.size(), [](char unit) {
        return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
    });
    return compare_weights(Utf8Weights(a.substr(from)), Utf8Weights(b.substr(from)));
}

int register_on(sqlite3* handle) {
    return sqlite3_create_collation_v2(handle, SQL_NAME, SQLITE_UTF8, nullptr, sqlite_compare,
                                       nullptr);
}

}  // namespace zembra::collation
