#include "core/customer_search.h"

#include "core/text.h"

#include <algorithm>

namespace zembra {
namespace {

// The shortest run of digits that is taken for part of a phone number.
constexpr int PHONE_DIGITS = 3;

bool is_ascii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
}

// A folded text with the Turkish letters, and the circumflexed vowels of older spellings,
// replaced by the ASCII letters typed for them.
QString ascii_look_alike(const QString& folded) {
    if (is_ascii(folded)) return folded;
    QString out = folded;
    for (QChar& ch : out) {
        switch (ch.unicode()) {
            case 0x015F: ch = QChar(u's'); break;  // ş
            case 0x00E7: ch = QChar(u'c'); break;  // ç
            case 0x011F: ch = QChar(u'g'); break;  // ğ
            case 0x00F6: ch = QChar(u'o'); break;  // ö
            case 0x00FC: ch = QChar(u'u'); break;  // ü
            case 0x0131: ch = QChar(u'i'); break;  // ı
            case 0x00E2: ch = QChar(u'a'); break;  // â
            case 0x00EE: ch = QChar(u'i'); break;  // î
            case 0x00FB: ch = QChar(u'u'); break;  // û
            default: break;
        }
    }
    return out;
}

QString digits_of(const QString& text) {
    QString digits;
    for (QChar ch : text)
        if (ch.isDigit()) digits += ch;
    return digits;
}

bool phone_like(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return ch.isDigit() || ch.isSpace() || QStringLiteral("+-()./").contains(ch);
    });
}

}  // namespace


CustomerSearchText customer_search_text(const Record& customer) {
    return {{fold(customer.text(QStringLiteral("title"))),
             fold(customer.text(QStringLiteral("code"))),
             fold(customer.text(QStringLiteral("phone"))),
             fold(customer.text(QStringLiteral("phone2")))}};
}

bool matches(const CustomerSearchText& text, const QString& folded_search) {
    return std::any_of(text.folded.begin(), text.folded.end(),
                       [&](const QString& field) { return field.contains(folded_search); });
}

// Typed in ASCII, "I" is as likely meant for İ as for I: the search is loosened as well.
QuickMatch::QuickMatch(const QString& search)
    : folded_(fold(search)), ascii_(is_ascii(search)) {
    if (ascii_) folded_ = ascii_look_alike(folded_);
    if (phone_like(search)) {
        const QString digits = digits_of(search);
        if (digits.size() >= PHONE_DIGITS) digits_ = digits;
    }
}

QString QuickMatch::form(const QString& text) const {
    return ascii_ ? ascii_look_alike(fold(text)) : fold(text);
}

bool QuickMatch::phone_holds(const QString& phone) const {
    return form(phone).contains(folded_) ||
           (!digits_.isEmpty() && digits_of(phone).contains(digits_));
}

QuickMatch::Found QuickMatch::test(const QString& title, const QString& code,
                                   const QString& phone, const QString& phone2) const {
    if (folded_.isEmpty()) return Found::No;
    const QString title_form = form(title);
    if (title_form.startsWith(folded_)) return Found::TitleStart;
    if (title_form.contains(folded_) || form(code).contains(folded_) || phone_holds(phone) ||
        phone_holds(phone2))
        return Found::Elsewhere;
    return Found::No;
}

}  // namespace zembra
