#pragma once

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace zembra {

// The filter names of the customer list, in the order the windows offer them.
inline const QStringList CUSTOMER_FILTERS = {
    QStringLiteral("Tümü"),           QStringLiteral("Borçlular"),  QStringLiteral("Alacaklılar"),
    QStringLiteral("Bakiyesi sıfır"), QStringLiteral("Gecikenler"), QStringLiteral("Kara liste"),
    QStringLiteral("Pasif cariler")};

// What a customer is found by in the customer list: its title, code, phone and second phone,
// each folded. Built once per row, it lets a window narrow rows it already holds with exactly
// the rule the service applies.
struct CustomerSearchText {
    std::array<QString, 4> folded;
};

CustomerSearchText customer_search_text(const Record& customer);

// True when the folded search text lies inside one of the four folded texts. The search text
// is taken as given, without trimming; an empty one is found everywhere.
bool matches(const CustomerSearchText& text, const QString& folded_search);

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

    Found test(const QString& title, const QString& code, const QString& phone,
               const QString& phone2) const;

  private:
    QString form(const QString& text) const;
    bool phone_holds(const QString& phone) const;

    QString folded_;
    bool ascii_ = false;
    // The digits of a search made only of a phone's digits, spaces and signs; else empty.
    QString digits_;
};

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

}  // namespace zembra
