#pragma once

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <array>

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

}  // namespace zembra
