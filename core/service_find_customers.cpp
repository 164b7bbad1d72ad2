// The quick search over the customer cards: a keystroke reads the few columns it matches on,
// never the movements, so it stays cheap however long the ledger grows.
#include "core/customer_search.h"
#include "core/service.h"

#include <sqlite3.h>

#include <algorithm>

namespace zembra {
namespace {

const QString CARDS_SQL = QStringLiteral(
    "SELECT id, code, title, phone, phone2 FROM customers WHERE company_id=? "
    "ORDER BY title COLLATE NOCASE, id");

QString column_text(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(row, column)) : QString();
}

}  // namespace

CustomerHits Service::find_customers(const QString& search, int limit) {
    CustomerHits found;
    if (!company_id_ || search.isEmpty() || limit <= 0) return found;
    const QuickMatch match(search);
    // A title that begins with the text is what the user most likely means; it must not be
    // cut off behind many titles that merely hold it somewhere.
    std::vector<CustomerHit> leading;
    std::vector<CustomerHit> others;
    const auto limit_size = static_cast<size_t>(limit);
    db_.connection().each_row(CARDS_SQL, {*company_id_}, [&](sqlite3_stmt* row) {
        CustomerHit hit{sqlite3_column_int64(row, 0), column_text(row, 1), column_text(row, 2),
                        column_text(row, 3), column_text(row, 4)};
        const QuickMatch::Found how = match.test(hit.title, hit.code, hit.phone, hit.phone2);
        if (how == QuickMatch::Found::No) return;
        const bool starts = how == QuickMatch::Found::TitleStart;
        ++found.total;
        std::vector<CustomerHit>& group = starts ? leading : others;
        if (group.size() < limit_size) group.push_back(std::move(hit));
    });
    found.hits = std::move(leading);
    for (CustomerHit& hit : others) {
        if (found.hits.size() >= limit_size) break;
        found.hits.push_back(std::move(hit));
    }
    return found;
}

}  // namespace zembra
