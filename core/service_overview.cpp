// The overview in one pass, and the amount that settles one collection item.
#include "core/clock.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/overview.h"
#include "core/service.h"

#include <sqlite3.h>

#include <algorithm>

namespace zembra {
namespace {

// Without a zone or fractions, and of fixed width, so comparing two such texts compares the times.
const QString STORED_TIME = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// compute_overview reads these columns by position, so their order must match the indexes there.
// Overdue reminders come along too, since the time has only an upper bound.
const QString OPEN_REMINDERS_SQL = QStringLiteral(
    "SELECT r.id, r.customer_id, c.title, r.title, r.expected_amount, r.notify_at "
    "FROM reminders r JOIN customers c ON c.id=r.customer_id "
    "WHERE c.company_id=? AND r.deleted_at IS NULL AND r.done=0 AND r.auto_closed=0 "
    "AND r.notify_at <= ? ORDER BY r.notify_at, r.id");

const QString NEXT_REMINDER_SQL = QStringLiteral(
    "SELECT MIN(r.notify_at) FROM reminders r JOIN customers c ON c.id=r.customer_id "
    "WHERE c.company_id=? AND r.deleted_at IS NULL AND r.done=0 AND r.auto_closed=0 "
    "AND r.notify_at > ?");

// A NULL column comes out as an empty string.
QString text_of(sqlite3_stmt* row, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

// An unreadable time is ignored, since an invalid QDateTime must not become the limit.
void keep_earlier(QDateTime& until, const QDateTime& moment) {
    if (moment.isValid() && moment < until) until = moment;
}

// Collection items due today or earlier, oldest first, and the sum of the late ones into the
// figures.
std::vector<DueCollection> due_collections(const Records& items, const QDate& today,
                                           Dashboard& figures) {
    // ISO dates compare correctly as text. If today is the 10th, an item due on the 9th is listed
    // and added to overdue, one due on the 10th is only listed, and one due on the 11th is left
    // out.
    const QString day = today.toString(Qt::ISODate);
    std::vector<DueCollection> due;
    for (const Record& item : items) {
        const QString effective = item.text(QStringLiteral("effective_due"));
        if (effective > day) continue;
        const qint64 remaining = item.integer(QStringLiteral("remaining"));
        if (effective < day) figures.overdue += remaining;
        due.push_back(
            {item.integer(QStringLiteral("id")), item.integer(QStringLiteral("customer_id")),
             item.text(QStringLiteral("title")), remaining, effective,
             item.integer(QStringLiteral("late_days")), item.integer(QStringLiteral("done")) != 0});
    }
    // attention_order relies on this order: it expects the items of one day side by side, the
    // smallest id first.
    std::sort(due.begin(), due.end(), [](const DueCollection& a, const DueCollection& b) {
        return a.effective_due != b.effective_due ? a.effective_due < b.effective_due
                                                  : a.item_id < b.item_id;
    });
    return due;
}

// Both lists come in ascending order; the due collections walk back from the latest day and the
// due reminders merge in behind the collections of their day, the latest first.
std::vector<AttentionRow> attention_order(const std::vector<DueCollection>& collections,
                                          const std::vector<ComingReminder>& reminders) {
    // Each row is a flag, true for a reminder, and an index into its list. With collections C0 and
    // C1 on the 8th and C2 on the 10th, and due reminders R0, R1 and R2 on the 8th, 9th and 10th,
    // the result is C2, R2, R1, C0, C1, R0.
    std::vector<AttentionRow> order;
    order.reserve(collections.size() + reminders.size());
    // Reminders ascend by time, so the due ones form the front of the list. With none due,
    // due_reminder starts at -1, which is why the counters are signed.
    const auto first_ahead = std::find_if(reminders.begin(), reminders.end(),
                                          [](const ComingReminder& r) { return !r.due; });
    auto due_reminder = static_cast<qsizetype>(first_ahead - reminders.begin()) - 1;
    auto collection = static_cast<qsizetype>(collections.size()) - 1;
    while (collection >= 0 || due_reminder >= 0) {
        if (collection < 0) {
            order.push_back({true, static_cast<size_t>(due_reminder--)});
            continue;
        }
        const QString& day = collections[static_cast<size_t>(collection)].effective_due;
        // A day's collections are listed by id, so they are taken from its first one on.
        if (due_reminder >= 0 &&
            QStringView(reminders[static_cast<size_t>(due_reminder)].notify_at).left(10) > day) {
            order.push_back({true, static_cast<size_t>(due_reminder--)});
            continue;
        }
        qsizetype start = collection;
        while (start > 0 && collections[static_cast<size_t>(start - 1)].effective_due == day)
            --start;
        for (qsizetype i = start; i <= collection; ++i)
            order.push_back({false, static_cast<size_t>(i)});
        collection = start - 1;
        while (due_reminder >= 0 &&
               QStringView(reminders[static_cast<size_t>(due_reminder)].notify_at).left(10) == day)
            order.push_back({true, static_cast<size_t>(due_reminder--)});
    }
    // Reminders still ahead close the list, the soonest first.
    for (auto ahead = first_ahead; ahead != reminders.end(); ++ahead)
        order.push_back({true, static_cast<size_t>(ahead - reminders.begin())});
    return order;
}

}  // namespace

Overview compute_overview(Connection& c, std::optional<qint64> company_id, const QDateTime& now) {
    Overview result;
    // The result holds until midnight at the latest, when the day it was computed for ends; the
    // reminders below can only bring that moment forward.
    result.valid_until = QDateTime(now.date().addDays(1), QTime(0, 0));
    if (!company_id) return result;
    const ledger::Scan scan = ledger::scan_company(c, *company_id);
    ledger::add_balances(c, *company_id, scan, result.figures, &result.blacklist);
    const Records debits = ledger::debit_items(c, scan, true, now.date());
    result.figures.today = ledger::to_collect_today(debits, now.date()) +
                           ledger::plans_to_collect_today(c, *company_id, now.date());
    result.collections = due_collections(debits, now.date(), result.figures);

    const QString moment = now.toString(STORED_TIME);
    const QString horizon = now.addDays(7).toString(STORED_TIME);
    c.each_row(OPEN_REMINDERS_SQL, {*company_id, horizon}, [&](sqlite3_stmt* row) {
        ++result.figures.reminders;
        const QString notify_at = text_of(row, 5);
        // A reminder ahead turns due at its own time, which changes its place in the attention
        // list.
        if (notify_at > moment)
            keep_earlier(result.valid_until, QDateTime::fromString(notify_at, Qt::ISODate));
        ComingReminder reminder{sqlite3_column_int64(row, 0),
                                sqlite3_column_int64(row, 1),
                                text_of(row, 2),
                                text_of(row, 3),
                                std::nullopt,
                                notify_at,
                                notify_at <= moment};
        // Reading NULL as an integer would give 0, so a missing amount is told apart by the column
        // type.
        if (sqlite3_column_type(row, 4) != SQLITE_NULL)
            reminder.expected_amount = sqlite3_column_int64(row, 4);
        result.reminders.push_back(std::move(reminder));
    });
    // The first reminder past the horizon enters the list seven days before its time. At 10:00 on
    // the 1st, one set for 18:00 on the 8th is not yet listed, and it ends the validity at 18:00
    // the same day.
    const QString next = c.scalar(NEXT_REMINDER_SQL, {*company_id, horizon}).toString();
    if (!next.isEmpty())
        keep_earlier(result.valid_until, QDateTime::fromString(next, Qt::ISODate).addDays(-7));
    // Holds indexes into both lists, so these must be final by now and keep their order
    // afterwards.
    result.attention = attention_order(result.collections, result.reminders);
    return result;
}

Overview Service::overview() {
    return compute_overview(db_.connection(), company_id_, clock::now());
}

// A negative id means a collection reminder with its id negated, so -42 asks for reminder 42;
// other ids are looked up as debit movements.
qint64 Service::amount_to_clear(qint64 item_id) {
    const QVariant company = company_id_ ? QVariant(*company_id_) : QVariant();
    Connection& c = db_.connection();
    if (item_id < 0) {
        const auto plan =
            c.one(QStringLiteral(
                      "SELECT COALESCE(r.expected_amount, 0) AS remaining FROM reminders r "
                      "JOIN customers c ON c.id=r.customer_id WHERE r.id=? AND r.is_collection=1 "
                      "AND r.deleted_at IS NULL AND c.company_id IS ?"),
                  {-item_id, company});
        if (!plan) throw UserError(QStringLiteral("Tahsilat planı bulunamadı."));
        return plan->integer(QStringLiteral("remaining"));
    }
    const auto debit =
        c.one(QStringLiteral("SELECT m.customer_id, m.occurred_at FROM movements m "
                             "JOIN customers c ON c.id=m.customer_id WHERE m.id=? AND m.kind=? "
                             "AND m.deleted_at IS NULL AND c.company_id IS ?"),
              {item_id, KINDS[0], company});
    if (!debit) throw UserError(QStringLiteral("Tahsilat planı bulunamadı."));
    // Every credit of the customer goes to the debits in the order of the movements (time,
    // then id); whatever of this debit and those before it the credits leave open is due.
    const QString occurred = debit->text(QStringLiteral("occurred_at"));
    // With debits of 100, 200 and 300 in that order and credits of 250 in all, the second debit
    // needs 100 + 200 - 250 = 50. For the first, 100 - 250 is negative and gives 0. Credits count
    // whatever their date.
    const auto sums =
        c.one(QStringLiteral(
                  "SELECT COALESCE(SUM(CASE WHEN kind IN (?, ?) AND (occurred_at < ? OR "
                  "(occurred_at = ? AND id <= ?)) THEN amount ELSE 0 END), 0) AS debits, "
                  "COALESCE(SUM(CASE WHEN kind IN (?, ?) THEN amount ELSE 0 END), 0) AS credits "
                  "FROM movements WHERE customer_id=? AND deleted_at IS NULL"),
              {POSITIVE[0], POSITIVE[1], occurred, occurred, item_id, KINDS[1], KINDS[2],
               debit->integer(QStringLiteral("customer_id"))});
    // An aggregate without GROUP BY returns one row even when nothing matches, so sums is read
    // without a check.
    return std::max<qint64>(
        0, sums->integer(QStringLiteral("debits")) - sums->integer(QStringLiteral("credits")));
}

}  // namespace zembra
