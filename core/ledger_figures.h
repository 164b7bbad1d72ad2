#pragma once

#include "core/aging.h"
#include "core/ledger_scan.h"
#include "core/service.h"

#include <QDate>

// What the collection list and the overview both derive from one ledger scan, so that either
// can be had from the same pass over the movements.
namespace zembra::ledger {

// The uncovered dated debits of the scan as collection items (movement columns, customer title
// and phone, follow-up, remaining, effective_due, late_days), in no particular order; closed
// follow-ups only when `include_done`.
Records debit_items(Connection& connection, const Scan& scan, bool include_done,
                    const QDate& today);

// The collection items of a company as `collections` gives them, on any connection (a
// read-only one of another thread included).
Records collection_items(Connection& connection, qint64 company_id, const QDate& today,
                         bool include_done, bool include_reminders);

// The collection items as `collection_items` gives them and the open amounts of the company by
// lateness, both from the same scan.
struct CollectionList {
    Records items;
    AgingResult aging;
};
CollectionList collection_list(Connection& connection, qint64 company_id, const QDate& today,
                               bool include_done, bool include_reminders);

// What is to be collected today, one figure wherever it is shown (the overview's "Bugün Tahsil
// Edilecek", the collections page's "Bugün"): what is left of the items whose effective due
// date is today and whose follow-up is open, debts and payment plans alike.
inline const QString TO_COLLECT_TODAY_MEANING = QStringLiteral(
    "Vadesi (ertelendiyse yeni tarihi) bugün olan açık tahsilatlar ve ödeme planları; takibi "
    "tamamlananlar hariç.");
bool to_collect_today(const Record& item, const QDate& today);
// The sum over collection items as `collection_items` gives them.
qint64 to_collect_today(const Records& items, const QDate& today);
// The payment plans' part alone, for a caller that has the debts' part already.
qint64 plans_to_collect_today(Connection& connection, qint64 company_id, const QDate& today);

// The customers of a company as `customers` gives them, on any connection.
Records customer_list(Connection& connection, qint64 company_id, const QDate& today,
                      const QString& search, const QString& filter);

// Sales on account and collections of a company per month as `monthly_volume` gives them, on
// any connection.
std::vector<MonthVolume> monthly_volume(Connection& connection, qint64 company_id,
                                        const QString& start, const QString& end);

// Adds the balance figures and the customer count of the company to `figures`, and what the
// blacklisted or inactive customers owe to `blacklist` when one is given.
void add_balances(Connection& connection, qint64 company_id, const Scan& scan, Dashboard& figures,
                  BlacklistSummary* blacklist = nullptr);

}  // namespace zembra::ledger
