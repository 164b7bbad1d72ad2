/*
 * Sorts the open debits of one ledger scan into lateness groups per customer and checks that the
 * groups account for each balance. Data flows from the scan and the postponed dates through `age`,
 * which reads no database, into an `AgingResult`. Its customers must stay sorted by id, because
 * `aging_of` and `AgingCheck::take` search them by halves. `AgingCheck` carries mismatches from
 * one result to the next, and `aging_check_lines` turns them into text.
 */
#include "core/aging.h"

#include "core/log.h"

#include <QStringList>

#include <algorithm>

namespace zembra::ledger {
namespace {

// So many customer ids are listed in the service information view; the count covers the rest.
constexpr int LISTED_MISMATCHES = 20;

const QString POSTPONEMENTS_SQL = QStringLiteral(
    "SELECT movement_id, postponed_to FROM collection_state WHERE postponed_to IS NOT NULL "
    "AND postponed_to != ''");

// Returns 0 for a text that is no date. Callers test for that value; day 0 lies millennia before
// any due date, so it cannot be mistaken for one.
qint64 julian_day(const QString& text) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? date.toJulianDay() : 0;
}

}  // namespace

// Each upper bound belongs to its group: 30 days gives Due0To30, 31 gives Late31To60. Undated is
// never returned; `age` fills that group straight from the scan's sums.
AgeGroup age_group(qint64 days_past_due) {
    if (days_past_due < 0) return AgeGroup::NotDue;
    if (days_past_due <= 30) return AgeGroup::Due0To30;
    if (days_past_due <= 60) return AgeGroup::Late31To60;
    if (days_past_due <= 90) return AgeGroup::Late61To90;
    return AgeGroup::LateOver90;
}

qint64 days_past_due(const QString& effective_due, const QDate& today) {
    const qint64 due = julian_day(effective_due);
    return due != 0 ? today.toJulianDay() - due : -1;
}

qint64 Aging::total() const {
    qint64 sum = 0;
    for (qint64 amount : open) sum += amount;
    return sum;
}

Aging& Aging::operator+=(const Aging& other) {
    for (size_t i = 0; i < open.size(); ++i) open[i] += other.open[i];
    return *this;
}

// With nothing uncovered there is no date to move, so the query is skipped.
Postponements postponements(Connection& connection, const Scan& scan) {
    Postponements postponed;
    if (scan.uncovered.empty()) return postponed;
    // The table holds a row only for debits someone followed up, so reading it whole is cheaper
    // than naming every uncovered debit.
    for (const Record& row : connection.rows(POSTPONEMENTS_SQL)) {
        const qint64 day = julian_day(row.text(QStringLiteral("postponed_to")));
        // A postponed date that cannot be read is left out, so `age` falls back to the debit's own
        // due day.
        if (day != 0) postponed.emplace(row.integer(QStringLiteral("movement_id")), day);
    }
    return postponed;
}

// Three passes: one entry per customer, then the dated debits added to their groups, then sorting,
// totals and the balance check.
AgingResult age(const Scan& scan, const Postponements& postponed, const QDate& today) {
    AgingResult result;
    result.customers.reserve(scan.sums.size());
    std::unordered_map<qint64, size_t> index;
    index.reserve(scan.sums.size());
    for (const auto& [customer, sums] : scan.sums) {
        // Holds positions in `result.customers`, so that vector must not be reordered until all
        // uncovered debits are added.
        index.emplace(customer, result.customers.size());
        CustomerAging entry{customer, {}, sums.unset_credit};
        entry.aging[AgeGroup::Undated] = sums.undated_open;
        result.customers.push_back(entry);
    }
    const qint64 today_day = today.toJulianDay();
    for (const Uncovered& debt : scan.uncovered) {
        const auto moved = postponed.find(debt.movement_id);
        const qint64 due = moved != postponed.end() ? moved->second : debt.due_day;
        // A due date that is no date makes nothing due, as in `days_past_due`.
        const qint64 late = due != 0 ? today_day - due : -1;
        const auto found = index.find(debt.customer_id);
        // A debit whose customer has no sums enters no group, so the total remains the sum of the
        // listed customers.
        if (found == index.end()) continue;
        result.customers[found->second].aging[age_group(late)] += debt.remaining;
    }
    std::sort(result.customers.begin(), result.customers.end(),
              [](const CustomerAging& a, const CustomerAging& b) {
                  return a.customer_id < b.customer_id;
              });
    for (const CustomerAging& entry : result.customers) {
        result.total += entry.aging;
        const CustomerSums& sums = scan.sums.at(entry.customer_id);
        const qint64 open = entry.aging.total();
        const qint64 balance = sums.debit - sums.credit;
        // Open amounts less unset credit must equal debits less credits. Debits of 200 against
        // credits of 500 leave 0 open and 300 unset, which matches the balance of -300.
        if (open - entry.unset_credit != balance)
            result.mismatches.push_back({entry.customer_id, open, entry.unset_credit, balance});
    }
    return result;
}

Aging aging_of(const AgingResult& result, qint64 customer_id) {
    const auto found = std::lower_bound(
        result.customers.begin(), result.customers.end(), customer_id,
        [](const CustomerAging& entry, qint64 id) { return entry.customer_id < id; });
    // `lower_bound` stops at the first id not below the one sought, which may belong to another
    // customer.
    if (found == result.customers.end() || found->customer_id != customer_id) return {};
    return found->aging;
}

// Rebuilds the map from two sources: old mismatches of customers absent from this result, which it
// can neither confirm nor clear, and the mismatches of the result itself.
void AgingCheck::take(const AgingResult& result) {
    if (mismatches_.empty() && result.mismatches.empty()) return;
    const auto checked = [&](qint64 customer) {
        const auto found = std::lower_bound(
            result.customers.begin(), result.customers.end(), customer,
            [](const CustomerAging& entry, qint64 id) { return entry.customer_id < id; });
        return found != result.customers.end() && found->customer_id == customer;
    };
    std::map<qint64, AgingMismatch> kept;
    for (const auto& [customer, mismatch] : mismatches_)
        if (!checked(customer)) kept.emplace(customer, mismatch);
    // A mismatch that stays as it was is not logged again on every refresh.
    for (const AgingMismatch& mismatch : result.mismatches) {
        // Compares with the old map, which is therefore replaced only after the loop.
        const auto before = mismatches_.find(mismatch.customer_id);
        if (before == mismatches_.end() || before->second != mismatch)
            log::warning(QStringLiteral("Aging self-check: customer %1 has open amounts %2 less "
                                        "unset credit %3, but a balance of %4 kuruş")
                             .arg(mismatch.customer_id)
                             .arg(mismatch.open)
                             .arg(mismatch.unset_credit)
                             .arg(mismatch.balance));
        kept[mismatch.customer_id] = mismatch;
    }
    mismatches_ = std::move(kept);
}

QStringList aging_check_lines(const std::map<qint64, AgingMismatch>& mismatches) {
    if (mismatches.empty()) return {};
    QStringList lines = {
        QString(),
        QStringLiteral("Bakiye öz denetimi uyuşmazlığı: %1 cari").arg(mismatches.size())};
    int listed = 0;
    for (const auto& [customer, mismatch] : mismatches) {
        // True at the 21st customer: with 25 mismatches, 20 ids are listed and the closing line
        // counts 5. Exactly 20 give no closing line.
        if (listed++ == LISTED_MISMATCHES) {
            lines << QStringLiteral("  - … ve %1 cari daha")
                         .arg(qint64(mismatches.size()) - LISTED_MISMATCHES);
            break;
        }
        lines << QStringLiteral("  - Cari no: %1").arg(customer);
    }
    return lines;
}

}  // namespace zembra::ledger
