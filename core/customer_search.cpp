/*
 * Folds a customer's four searchable fields in advance and tests a search against them.
 */
#include "core/customer_search.h"

#include "core/text.h"

#include <algorithm>

namespace zembra {

CustomerSearchText customer_search_text(const Record& customer) {
    return {{fold(customer.text(QStringLiteral("title"))),
             fold(customer.text(QStringLiteral("code"))),
             fold(customer.text(QStringLiteral("phone"))),
             fold(customer.text(QStringLiteral("phone2")))}};
}

// Both sides must have gone through the same fold; a search text left unfolded could miss a match.
bool matches(const CustomerSearchText& text, const QString& folded_search) {
    return std::any_of(text.folded.begin(), text.folded.end(),
                       [&](const QString& field) { return field.contains(folded_search); });
}

}  // namespace zembra
