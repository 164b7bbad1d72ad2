// The quick search reads the few columns of the cards it matches on, never the movements, so
// that opening it stays cheap however long the ledger grows.
#include "core/quick_search.h"
#include "core/service.h"

#include <sqlite3.h>

namespace zembra {
namespace {

const QString CARDS_SQL = QStringLiteral(
    "SELECT id, code, title, phone, phone2 FROM customers WHERE company_id=? "
    "ORDER BY title COLLATE TR, id");

QString column_text(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(row, column)) : QString();
}

}  // namespace

CustomerIndex Service::customer_index() {
    std::vector<QuickCard> cards;
    if (!company_id_) return CustomerIndex();
    db_.connection().each_row(CARDS_SQL, {*company_id_}, [&](sqlite3_stmt* row) {
        cards.push_back(
            quick_card({sqlite3_column_int64(row, 0), column_text(row, 1), column_text(row, 2),
                        column_text(row, 3), column_text(row, 4)}));
    });
    return CustomerIndex(std::move(cards));
}

CustomerHits Service::find_customers(const QString& search, int limit) {
    if (search.isEmpty()) return {};
    return customer_index().find(search, limit);
}

}  // namespace zembra
