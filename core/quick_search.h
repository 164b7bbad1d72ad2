#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

namespace zembra {

// One line of the quick search: what it shows of a customer and what opens its card.
struct CustomerHit {
    qint64 id = 0;
    QString code;
    QString title;
    QString phone;
    QString phone2;
};

// The first customers a quick search found, and how many it found in all.
struct CustomerHits {
    std::vector<CustomerHit> hits;
    qint64 total = 0;
};

// A card as the quick search holds it: its line, and the forms it is found by, each made once.
struct QuickCard {
    CustomerHit hit;
    std::array<QString, 4> folded;  // title, code, phone, second phone
    std::array<QString, 4> plain;   // the same with the Turkish letters as ASCII look-alikes
    std::array<QString, 2> digits;  // the digits of the two phones
};

QuickCard quick_card(CustomerHit hit);

// What the quick search looks for, prepared once per search text. A text is matched as the
// customer list matches it (folded, contained in the title, code or a phone), and two ways
// more that people type: a text of ASCII letters also finds Turkish letters written with their
// ASCII look-alikes ("sahin" finds ŞAHİN, "cicek" finds ÇİÇEK), and a phone number typed
// without its spaces or signs finds the number however it was stored. A text with a letter
// beyond ASCII is matched strictly, as the customer list matches it.
class QuickMatch {
  public:
    enum class Found { No, TitleStart, Elsewhere };

    explicit QuickMatch(const QString& search);

    Found test(const QuickCard& card) const;

  private:
    QString folded_;
    bool ascii_ = false;
    // The digits of a search made only of a phone's digits, spaces and signs; else empty.
    QString digits_;
};

// The cards of one company in the customer list's title order, read once when the quick search
// opens, so that each keystroke only compares texts already folded.
class CustomerIndex {
  public:
    CustomerIndex() = default;
    explicit CustomerIndex(std::vector<QuickCard> cards) : cards_(std::move(cards)) {}

    // At most `limit` customers whose title, code or phones hold the text, those whose title
    // begins with it first, each group in title order. An empty text finds nobody.
    CustomerHits find(const QString& search, int limit) const;
    std::size_t size() const { return cards_.size(); }

  private:
    std::vector<QuickCard> cards_;
};

}  // namespace zembra
