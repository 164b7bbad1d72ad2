#pragma once

#include "core/ledger_scan.h"

#include <QDate>
#include <QString>

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

// Open amounts by lateness, taken from the set-off of one ledger scan, and the check that they
// account for every customer's balance.
namespace zembra::ledger {

// In the order they are shown. A debit is due from its effective due date on (the postponed
// date when the follow-up moved it), so one due today is in the first group of days past due;
// open amounts that no follow-up date governs ("Ödeme", undated "Borçlandır") are undated.
enum class AgeGroup : int { NotDue, Due0To30, Late31To60, Late61To90, LateOver90, Undated };
inline constexpr int AGE_GROUP_COUNT = 6;
inline const std::array<QString, AGE_GROUP_COUNT> AGE_GROUP_CAPTIONS = {
    QStringLiteral("Vadesi gelmemiş"), QStringLiteral("0–30 gün"), QStringLiteral("31–60 gün"),
    QStringLiteral("61–90 gün"),       QStringLiteral("90+ gün"),  QStringLiteral("Vadesiz")};

// The group of a dated open amount `days_past_due` days after its effective due date (0 on
// the day itself, negative before it).
AgeGroup age_group(qint64 days_past_due);

// Days from the effective due date (YYYY-MM-DD) to `today`; a text that is no date counts as
// not yet due. Collection items clamp their `late_days` at 0, which hides whether they are due.
qint64 days_past_due(const QString& effective_due, const QDate& today);

// Open amounts in kuruş, one per group.
struct Aging {
    std::array<qint64, AGE_GROUP_COUNT> open{};

    qint64& operator[](AgeGroup group) { return open[static_cast<size_t>(group)]; }
    qint64 operator[](AgeGroup group) const { return open[static_cast<size_t>(group)]; }
    qint64 total() const;
    Aging& operator+=(const Aging& other);
    bool operator==(const Aging&) const = default;
};

struct CustomerAging {
    qint64 customer_id = 0;
    Aging aging;
    qint64 unset_credit = 0;
};

// A customer whose open amounts less its credit not yet set off differ from its balance.
struct AgingMismatch {
    qint64 customer_id = 0;
    qint64 open = 0;
    qint64 unset_credit = 0;
    qint64 balance = 0;
    bool operator==(const AgingMismatch&) const = default;
};

struct AgingResult {
    Aging total;
    // Every customer the scan saw, in ascending id order, open amounts or not.
    std::vector<CustomerAging> customers;
    std::vector<AgingMismatch> mismatches;
};

// Postponed follow-up dates of dated debits, as Julian days by movement id.
using Postponements = std::unordered_map<qint64, qint64>;

// The follow-up dates that move the effective due date of the scan's uncovered debits.
Postponements postponements(Connection& connection, const Scan& scan);

// Groups the scan's open amounts as of `today` and checks every customer's figures. Linear in
// the scan's customers and uncovered debits; reads nothing.
AgingResult age(const Scan& scan, const Postponements& postponed, const QDate& today);

// The customer's groups, or empty groups when the result has none for it.
Aging aging_of(const AgingResult& result, qint64 customer_id);

// The mismatches found so far that a later check has not cleared. Each new or changed mismatch
// is logged as a warning with the customer's id; nothing here ever stops work.
class AgingCheck {
  public:
    // Takes the outcome of one computation: customers it saw that agree lose their mismatch.
    void take(const AgingResult& result);
    const std::map<qint64, AgingMismatch>& mismatches() const { return mismatches_; }

  private:
    std::map<qint64, AgingMismatch> mismatches_;
};

// The lines of the service information view for the mismatches, none when there are none:
// customer ids only, never a name or an amount.
QStringList aging_check_lines(const std::map<qint64, AgingMismatch>& mismatches);

}  // namespace zembra::ledger
