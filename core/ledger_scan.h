#pragma once

#include "core/database.h"
#include "core/record.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// One pass over the live movements of a company or of one customer: the totals per customer
// and the set-off of credits against the oldest debits.
namespace zembra::ledger {

struct CustomerSums {
    qint64 debit = 0;   // "Borçlandır" + "Ödeme"
    qint64 credit = 0;  // "Alacaklandır" + "Tahsilat"
    QString last_transaction;
    // What the set-off leaves: debits without a follow-up date ("Ödeme", undated
    // "Borçlandır") still open, and credit that found no debit to pay.
    qint64 undated_open = 0;
    qint64 unset_credit = 0;
};

// A dated "Borçlandır" that the customer's credits do not cover in full.
struct Uncovered {
    qint64 movement_id;
    qint64 customer_id;
    qint64 remaining;
    // The due date as a Julian day; 0 when the stored text is no date.
    qint64 due_day;
};

struct Scan {
    std::unordered_map<qint64, CustomerSums> sums;
    std::vector<Uncovered> uncovered;
    // Every dated "Borçlandır", covered or not, in ascending id order.
    std::vector<qint64> dated_debits;
};

// A live dated "Borçlandır" as the scan reads it; the texts live only during the call.
struct DatedDebit {
    qint64 id;
    qint64 customer_id;
    qint64 amount;
    std::string_view due_date;
    std::string_view description;
};
using DatedDebitVisitor = std::function<void(const DatedDebit&)>;

// The movement ids of `items` as a JSON array, for `json_each(?)` in one query.
QString id_array(const std::vector<Uncovered>& items);

// Every customer of the company. `visit`, when given, sees each dated "Borçlandır" of the
// company as the table gives it, in ascending id order, so that its texts need no second read.
Scan scan_company(Connection& connection, qint64 company_id,
                  const DatedDebitVisitor& visit = nullptr);
// One customer; the set-off is per customer, so its results equal the company scan's.
Scan scan_customer(Connection& connection, qint64 customer_id);
// The same scan of movements already read (with the table's columns, of one customer or
// several), so that a reader of the movements needs no second pass over the table.
Scan scan_movements(const Records& movements);

}  // namespace zembra::ledger
