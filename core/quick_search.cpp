#include "core/quick_search.h"

#include "core/text.h"

#include <algorithm>
#include <utility>

namespace zembra {
namespace {

// The shortest run of digits that is taken for part of a phone number.
constexpr int PHONE_DIGITS = 3;

bool is_ascii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
}

// The Turkish letters, and the circumflexed vowels of older spellings, with the ASCII letters
// typed for them on a keyboard without them.
constexpr std::pair<char16_t, char16_t> LOOK_ALIKES[] = {{u'ş', u's'}, {u'ç', u'c'}, {u'ğ', u'g'},
                                                         {u'ö', u'o'}, {u'ü', u'u'}, {u'ı', u'i'},
                                                         {u'â', u'a'}, {u'î', u'i'}, {u'û', u'u'}};

// A folded text with those letters replaced.
QString ascii_look_alike(const QString& folded) {
    if (is_ascii(folded)) return folded;
    QString out = folded;
    for (QChar& ch : out) {
        for (const auto& [letter, ascii] : LOOK_ALIKES)
            if (ch.unicode() == letter) ch = QChar(ascii);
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

QuickCard quick_card(CustomerHit hit) {
    QuickCard card;
    card.folded = {fold(hit.title), fold(hit.code), fold(hit.phone), fold(hit.phone2)};
    for (std::size_t i = 0; i < card.folded.size(); ++i)
        card.plain[i] = ascii_look_alike(card.folded[i]);
    card.digits = {digits_of(hit.phone), digits_of(hit.phone2)};
    card.hit = std::move(hit);
    return card;
}

// Typed in ASCII, "I" is as likely meant for İ as for I: the search is loosened as well.
QuickMatch::QuickMatch(const QString& search) : folded_(fold(search)), ascii_(is_ascii(search)) {
    if (ascii_) folded_ = ascii_look_alike(folded_);
    if (phone_like(search)) {
        const QString digits = digits_of(search);
        if (digits.size() >= PHONE_DIGITS) digits_ = digits;
    }
}

QuickMatch::Found QuickMatch::test(const QuickCard& card) const {
    if (folded_.isEmpty()) return Found::No;
    const std::array<QString, 4>& forms = ascii_ ? card.plain : card.folded;
    if (forms[0].startsWith(folded_)) return Found::TitleStart;
    if (std::any_of(forms.begin(), forms.end(),
                    [&](const QString& form) { return form.contains(folded_); }))
        return Found::Elsewhere;
    if (!digits_.isEmpty() &&
        std::any_of(card.digits.begin(), card.digits.end(),
                    [&](const QString& digits) { return digits.contains(digits_); }))
        return Found::Elsewhere;
    return Found::No;
}

CustomerHits CustomerIndex::find(const QString& search, int limit) const {
    CustomerHits found;
    if (search.isEmpty() || limit <= 0) return found;
    const QuickMatch match(search);
    // A title that begins with the text is what the user most likely means; it must not be
    // cut off behind many titles that merely hold it somewhere.
    const auto wanted = static_cast<std::size_t>(limit);
    std::vector<const CustomerHit*> leading;
    std::vector<const CustomerHit*> others;
    for (const QuickCard& card : cards_) {
        const QuickMatch::Found how = match.test(card);
        if (how == QuickMatch::Found::No) continue;
        ++found.total;
        auto& group = how == QuickMatch::Found::TitleStart ? leading : others;
        if (group.size() < wanted) group.push_back(&card.hit);
    }
    for (const auto* group : {&leading, &others})
        for (const CustomerHit* hit : *group)
            if (found.hits.size() < wanted) found.hits.push_back(*hit);
    return found;
}

}  // namespace zembra
