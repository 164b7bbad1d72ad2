/*
 * Builds the list of money still to be collected and records the follow-up made on it. A ledger
 * scan names the uncovered debits and what remains of each; these are joined with their follow-up
 * state, merged with the payment plans kept as reminders, dated and sorted. A debit keeps its
 * positive movement id while a plan carries its reminder id negated, so the sign of an item id
 * tells later calls which tables to use. Aging figures are worked out from the same kind of scan,
 * and the Service methods that compute them also hand the result to aging_check_.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/ledger_scan.h"
#include "core/service.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace zembra {
namespace {

// Thrown for debits as well as plans, and alike for an id that is missing, deleted or held by
// another company.
const QString PLAN_NOT_FOUND = QStringLiteral("Tahsilat planı bulunamadı.");
// The exact texts collection_action accepts. Its branches compare with the same literals, so a
// text changed here must be changed there too. "Arandı" and "Not" have no update of their own and
// only leave a note.
const QStringList ACTIONS = {QStringLiteral("Arandı"), QStringLiteral("Not"),
                             QStringLiteral("Ertele"), QStringLiteral("Tamamlandı"),
                             QStringLiteral("Yeniden aç")};

// The uncovered debits, given as a JSON array of movement ids, with their follow-up.
const QString DEBIT_ITEMS_SQL = QStringLiteral(
    "SELECT m.*, c.title, c.phone, s.postponed_to, COALESCE(s.done, 0) AS done, "
    "COALESCE(s.last_note, '') AS last_note, 0 AS remaining, '' AS effective_due, "
    "0 AS late_days FROM json_each(?) j JOIN movements m ON m.id=j.value "
    "JOIN customers c ON c.id=m.customer_id "
    "LEFT JOIN collection_state s ON s.movement_id=m.id WHERE ? OR COALESCE(s.done, 0)=0");

// The id is negated so that a plan can't collide with a debit in the merged list. Reminders tied
// to a movement are left out, because their debit is listed in its own right while uncovered. The
// bound values are the company and include_done; a true second value lets finished plans through.
// effective_due and late_days are placeholders that date_item fills.
const QString PLAN_ITEMS_SQL = QStringLiteral(
    "SELECT -r.id AS id, r.customer_id, r.expected_amount, r.event_at, c.title, c.phone, "
    "s.postponed_to, COALESCE(s.done, 0) AS done, COALESCE(s.last_note, '') AS last_note, "
    "COALESCE(r.expected_amount, 0) AS remaining, '' AS effective_due, 0 AS late_days "
    "FROM reminders r JOIN customers c ON c.id=r.customer_id "
    "LEFT JOIN reminder_collection_state s ON s.reminder_id=r.id "
    "WHERE r.movement_id IS NULL AND r.is_collection=1 AND r.deleted_at IS NULL "
    "AND c.company_id=? AND COALESCE(r.expected_amount, 0) > 0 AND (? OR COALESCE(s.done, 0)=0)");

// Sets effective_due (the postponed date, else `due`) and late_days, never below 0.
void date_item(Record& item, const QString& due, const QDate& today) {
    const QString postponed = item.text(QStringLiteral("postponed_to"));
    const QString effective = postponed.isEmpty() ? due : postponed;
    item.set(QStringLiteral("effective_due"), effective);
    const QDate date = QDate::fromString(effective, Qt::ISODate);
    // Due on the 1st with today the 4th gives 3. A future date gives a negative count, which is
    // held at 0, and a text that is no date counts as not late.
    const qint64 late = date.isValid() ? std::max<qint64>(0, date.daysTo(today)) : 0;
    item.set(QStringLiteral("late_days"), late);
}

// Orders by (effective_due, id); the keys are read once, not on every comparison.
Records sorted_by_due(Records items) {
    // The sort moves these small keys about; index leads back to the record, which is then moved
    // just once.
    struct Key {
        QString due;
        qint64 id;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys.push_back({items[i].text(QStringLiteral("effective_due")),
                        items[i].integer(QStringLiteral("id")), i});
    // ISO dates sort as text in calendar order. Within a day the plans come before the debits, as
    // their ids are negative: -12, then -5, then 3.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
    Records sorted;
    sorted.reserve(items.size());
    for (const Key& key : keys) sorted.push_back(std::move(items[key.index]));
    return sorted;
}

// The plans that `collections` would list with an effective due date of today and an open
// follow-up, summed where they are stored.
const QString PLANS_TODAY_SQL = QStringLiteral(
    "SELECT COALESCE(SUM(r.expected_amount), 0) FROM reminders r "
    "JOIN customers c ON c.id=r.customer_id "
    "LEFT JOIN reminder_collection_state s ON s.reminder_id=r.id "
    "WHERE r.movement_id IS NULL AND r.is_collection=1 AND r.deleted_at IS NULL "
    "AND c.company_id=? AND COALESCE(r.expected_amount, 0) > 0 AND COALESCE(s.done, 0)=0 "
    "AND COALESCE(NULLIF(s.postponed_to, ''), substr(r.event_at, 1, 10))=?");

// The value is stored as text, compared with other dates as text and joined to a time of day by
// move_reminder, so its shape matters as much as its meaning. The parse adds what the pattern
// can't tell: 30 February has the right shape but is no day.
bool is_iso_date(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

// An empty value leaves the bare action: "Arandı" with no value first becomes "Arandı: " and is
// then cut back to "Arandı". Colons and spaces at the end of a typed note are cut in the same way.
QString note_text(const QString& action, const QString& value) {
    QString text = action + QStringLiteral(": ") + value;
    while (text.endsWith(u':') || text.endsWith(u' ')) text.chop(1);
    return text;
}

}  // namespace

// Reads the rows of the scan's uncovered debits and lays the scan's remaining amounts over them,
// since the query itself yields only 0 there. Finished debits are dropped unless include_done is
// set. Callers must not rely on the order of the result; items_of sorts it.
Records ledger::debit_items(Connection& c, const Scan& scan, bool include_done,
                            const QDate& today) {
    std::unordered_map<qint64, qint64> remaining;
    // Keyed by movement id, so each amount finds its row whatever the order of the rows and
    // whichever of them the query leaves out.
    for (const Uncovered& debt : scan.uncovered) remaining[debt.movement_id] = debt.remaining;
    // Asked for in ascending id order, the rows are read in the order of the table rather than
    // scattered across it; the items are sorted by due date afterwards anyway.
    std::vector<Uncovered> by_id = scan.uncovered;
    std::sort(by_id.begin(), by_id.end(),
              [](const Uncovered& a, const Uncovered& b) { return a.movement_id < b.movement_id; });
    Records items = c.rows(DEBIT_ITEMS_SQL, {id_array(by_id), include_done});
    for (Record& item : items) {
        // The lookup can't miss: the query returns only ids taken from the same uncovered list.
        item.set(QStringLiteral("remaining"), remaining[item.integer(QStringLiteral("id"))]);
        date_item(item, item.text(QStringLiteral("due_date")), today);
    }
    return items;
}

namespace {

// Takes a finished scan from the caller, so that collection_list can use one scan for both the
// items and the aging.
Records items_of(Connection& c, const ledger::Scan& scan, qint64 company_id, const QDate& today,
                 bool include_done, bool include_reminders) {
    Records items = ledger::debit_items(c, scan, include_done, today);
    if (include_reminders) {
        for (Record& plan : c.rows(PLAN_ITEMS_SQL, {company_id, include_done})) {
            // Keeps only the date part of the moment. PLANS_TODAY_SQL cuts the same ten
            // characters; the two must agree, or the sum for today would differ from the list.
            date_item(plan, plan.text(QStringLiteral("event_at")).left(10), today);
            items.push_back(std::move(plan));
        }
    }
    return sorted_by_due(std::move(items));
}

}  // namespace

// Only an item due exactly today counts, not an overdue one. The item must have been through
// date_item, because effective_due is empty before that.
bool ledger::to_collect_today(const Record& item, const QDate& today) {
    return item.integer(QStringLiteral("done")) == 0 &&
           item.text(QStringLiteral("effective_due")) == today.toString(Qt::ISODate);
}

// Finished items are skipped here, so the sum is the same whether or not the list was read with
// include_done. Two items for today, 500 open and 300 finished, with 200 open from yesterday, give
// 500.
qint64 ledger::to_collect_today(const Records& items, const QDate& today) {
    qint64 sum = 0;
    for (const Record& item : items)
        if (to_collect_today(item, today)) sum += item.integer(QStringLiteral("remaining"));
    return sum;
}

// The plans' share of that sum, worked out by the database without building the list; debits are
// not in it. With no matching plan the result is 0.
qint64 ledger::plans_to_collect_today(Connection& c, qint64 company_id, const QDate& today) {
    return c.scalar(PLANS_TODAY_SQL, {company_id, today.toString(Qt::ISODate)}).toLongLong();
}

// Scans the company on each call. Where the aging is wanted too, collection_list gets both from
// one scan.
Records ledger::collection_items(Connection& c, qint64 company_id, const QDate& today,
                                 bool include_done, bool include_reminders) {
    const Scan scan = scan_company(c, company_id);
    return items_of(c, scan, company_id, today, include_done, include_reminders);
}

ledger::CollectionList ledger::collection_list(Connection& c, qint64 company_id, const QDate& today,
                                               bool include_done, bool include_reminders) {
    const Scan scan = scan_company(c, company_id);
    CollectionList list;
    list.items = items_of(c, scan, company_id, today, include_done, include_reminders);
    // Worked out from the whole scan, so the two include flags change the items but not the aging.
    list.aging = age(scan, postponements(c, scan), today);
    return list;
}

// With no company set the result is an empty list, not an error.
Records Service::collections(bool include_done, bool include_reminders) {
    if (!company_id_) return {};
    return ledger::collection_items(db_.connection(), *company_id_, clock::now().date(),
                                    include_done, include_reminders);
}

ledger::CollectionList Service::collection_list() {
    if (!company_id_) return {};
    // Both flags are true, so the list holds finished items and plans too; a caller that wants
    // only open ones has to look at done.
    ledger::CollectionList list =
        ledger::collection_list(db_.connection(), *company_id_, clock::now().date(), true, true);
    aging_check_.take(list.aging);
    return list;
}

ledger::AgingResult Service::aging() {
    if (!company_id_) return {};
    Connection& c = db_.connection();
    const ledger::Scan scan = ledger::scan_company(c, *company_id_);
    ledger::AgingResult result =
        ledger::age(scan, ledger::postponements(c, scan), clock::now().date());
    aging_check_.take(result);
    return result;
}

// scan_customer is given only the customer id, so the company is checked first. A customer of
// another company yields empty groups rather than an error.
ledger::Aging Service::customer_aging(qint64 customer_id) {
    if (!company_id_) return {};
    Connection& c = db_.connection();
    const bool ours =
        !c.scalar(QStringLiteral("SELECT 1 FROM customers WHERE id=? AND company_id=?"),
                  {customer_id, *company_id_})
             .isNull();
    if (!ours) return {};
    return customer_aging_of(customer_id, ledger::scan_customer(c, customer_id));
}

// For a caller that already holds the movements and so needs no second read of them. The figures
// rest on the rows as passed, and an empty list returns at once without a query.
ledger::Aging Service::customer_aging(qint64 customer_id, const Records& movements) {
    if (!company_id_ || movements.empty()) return {};
    return customer_aging_of(customer_id, ledger::scan_movements(movements));
}

// The shared end of both overloads. Postponements are looked up through the connection even when
// the movements came from the caller, and only this customer's groups are picked from the result.
ledger::Aging Service::customer_aging_of(qint64 customer_id, const ledger::Scan& scan) {
    Connection& c = db_.connection();
    const ledger::AgingResult result =
        ledger::age(scan, ledger::postponements(c, scan), clock::now().date());
    aging_check_.take(result);
    return ledger::aging_of(result, customer_id);
}

// One line for each customer whose aging total isn't zero, in order of code. The company is aged
// once and each row picks out its own part, which spares a scan per customer.
std::vector<AgingLine> Service::aging_lines() {
    const ledger::AgingResult result = aging();
    std::vector<AgingLine> lines;
    // aging() has already returned an empty result in this case; the check protects the
    // dereference of company_id_ below.
    if (!company_id_) return lines;
    db_.connection().each_row(
        QStringLiteral(
            "SELECT id, code, title FROM customers WHERE company_id=? ORDER BY code, id"),
        {*company_id_}, [&](sqlite3_stmt* row) {
            const ledger::Aging groups = ledger::aging_of(result, sqlite3_column_int64(row, 0));
            if (groups.total() == 0) return;
            // SQLite keeps the column text only until the statement moves on, so it is copied into
            // a QString here.
            const auto text = [row](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                    sqlite3_column_bytes(row, column));
            };
            lines.push_back({text(1), text(2), groups});
        });
    return lines;
}

// The reminder of a postponed item (the plan itself, or the debit's due-date reminder) moves
// to the new day at its own time of day and opens again, as a snooze does; one the user
// deleted or the system closed stays as it is. The due date itself is kept, so the automatic
// reminder keeps this time until that date changes.
void Service::move_reminder(Connection& c, bool plan, qint64 id, const QString& day) {
    const QString which = plan ? QStringLiteral("id") : QStringLiteral("movement_id");
    const auto reminder = c.one(
        QStringLiteral("SELECT id, notify_at FROM reminders WHERE %1=? AND deleted_at IS NULL "
                       "AND auto_closed=0")
            .arg(which),
        {id});
    // Having no open reminder is a normal case: the caller goes on, and the postponement itself
    // stays stored.
    if (!reminder) return;
    // A full moment has 19 characters, and from position 10 on it holds the "T" and the time. A
    // reminder at 14:30 thus keeps "T14:30:00" on the new day; a text of another length falls back
    // to nine o'clock.
    const QString old_time = reminder->text(QStringLiteral("notify_at"));
    const QString time_of_day =
        old_time.size() == 19 ? old_time.mid(10) : QStringLiteral("T09:00:00");
    const QString notify_at = day + time_of_day;
    const qint64 reminder_id = reminder->integer(QStringLiteral("id"));
    c.exec(QStringLiteral("UPDATE reminders SET notify_at=?, done=0 WHERE id=?"),
           {notify_at, reminder_id});
    audit(c, QStringLiteral("Hatırlatma durumu değişti"), QStringLiteral("reminders"), reminder_id,
          Json::object({{"notify_at", notify_at}, {"done", false}}));
}

// Checks the input first; then, in one transaction, it confirms that the item belongs to the
// company, applies the action and adds a note and an audit entry. The names chosen from the sign
// of item_id belong together: state table, key column and notes table must all be of the same
// kind.
void Service::collection_action(qint64 item_id, const QString& action, const QString& value) {
    const Record user = require_user();
    if (!ACTIONS.contains(action)) throw UserError(QStringLiteral("Geçersiz işlem."));
    if (action == u"Ertele" && !is_iso_date(value))
        throw UserError(QStringLiteral("Erteleme için geçerli bir tarih girin."));
    if (action == u"Not" && value.trimmed().isEmpty())
        throw UserError(QStringLiteral("Not boş olamaz."));
    const QString note = note_text(action, value);
    const bool plan = item_id < 0;
    // Item -7 means the plan of reminder 7, and item 7 means movement 7.
    const qint64 id = plan ? -item_id : item_id;
    const QString state =
        plan ? QStringLiteral("reminder_collection_state") : QStringLiteral("collection_state");
    const QString key = plan ? QStringLiteral("reminder_id") : QStringLiteral("movement_id");
    const QString notes =
        plan ? QStringLiteral("reminder_collection_notes") : QStringLiteral("collection_notes");

    db_.transaction([&](Connection& c) {
        const QString exists =
            plan ? QStringLiteral(
                       "SELECT 1 FROM reminders r JOIN customers c ON c.id=r.customer_id "
                       "WHERE r.id=? AND r.is_collection=1 AND r.deleted_at IS NULL "
                       "AND c.company_id IS ?")
                 : QStringLiteral(
                       "SELECT 1 FROM movements m JOIN customers c ON c.id=m.customer_id "
                       "WHERE m.id=? AND m.kind='Borçlandır' AND m.deleted_at IS NULL "
                       "AND c.company_id IS ?");
        // The queries compare the company with IS because NULL is bound when none is set. IS then
        // matches customers without a company, where = would match nothing.
        if (c.scalar(exists, {id, company_id_ ? QVariant(*company_id_) : QVariant()}).isNull())
            throw UserError(PLAN_NOT_FOUND);
        // Table and column names come from the fixed pairs above, never from outside text.
        c.exec(QStringLiteral("INSERT OR IGNORE INTO %1(%2) VALUES(?)").arg(state, key), {id});
        // The insert above makes sure a state row exists. Without it, the updates below would
        // change no row on the first action for an item, and would raise no error.
        if (action == u"Ertele") {
            c.exec(QStringLiteral("UPDATE %1 SET postponed_to=? WHERE %2=?").arg(state, key),
                   {value, id});
            move_reminder(c, plan, id, value);
        } else if (action == u"Tamamlandı" || action == u"Yeniden aç")
            c.exec(QStringLiteral("UPDATE %1 SET done=? WHERE %2=?").arg(state, key),
                   {action == u"Tamamlandı" ? 1 : 0, id});
        // last_note holds just the latest text for the list, while the insert that follows keeps
        // the whole history.
        c.exec(QStringLiteral("UPDATE %1 SET last_note=? WHERE %2=?").arg(state, key), {note, id});
        c.exec(QStringLiteral("INSERT INTO %1(%2, note, user_id, created_at) VALUES(?, ?, ?, ?)")
                   .arg(notes, key),
               {id, note, user[QStringLiteral("id")], now()});
        audit(c, action, state, id, Json(value));
    });
}

// Oldest first, with the id settling notes of the same moment. The left join keeps a note whose
// user row is gone. An item of another company gives an empty list.
Records Service::collection_notes(qint64 item_id) {
    if (!company_id_) return {};
    const bool plan = item_id < 0;
    return db_.rows(
        plan
            ? QStringLiteral("SELECT n.*, u.username FROM reminder_collection_notes n "
                             "JOIN reminders r ON r.id=n.reminder_id "
                             "JOIN customers c ON c.id=r.customer_id "
                             "LEFT JOIN users u ON u.id=n.user_id "
                             "WHERE n.reminder_id=? AND c.company_id=? ORDER BY n.created_at, n.id")
            : QStringLiteral(
                  "SELECT n.*, u.username FROM collection_notes n "
                  "JOIN movements m ON m.id=n.movement_id "
                  "JOIN customers c ON c.id=m.customer_id "
                  "LEFT JOIN users u ON u.id=n.user_id "
                  "WHERE n.movement_id=? AND c.company_id=? ORDER BY n.created_at, n.id"),
        {plan ? -item_id : item_id, *company_id_});
}

// Lowers what a plan still expects by the amount collected. It takes the reminder's own positive
// id, not the negated item id of the list.
void Service::apply_reminder_collection(qint64 reminder_id, qint64 collected) {
    require_user();
    if (collected <= 0) throw UserError(QStringLiteral("Geçerli bir tahsilat tutarı gerekli."));
    db_.transaction([&](Connection& c) {
        const auto plan = c.one(
            QStringLiteral(
                "SELECT r.expected_amount FROM reminders r JOIN customers c ON c.id=r.customer_id "
                "WHERE r.id=? AND r.is_collection=1 AND r.deleted_at IS NULL AND c.company_id IS "
                "?"),
            {reminder_id, company_id_ ? QVariant(*company_id_) : QVariant()});
        if (!plan) throw UserError(PLAN_NOT_FOUND);
        // Expecting 10000 and collecting 4000 leaves 6000; collecting 15000 leaves 0, not -5000.
        // At 0 the plan drops out of the list and of today's sum, as both queries ask for an
        // amount above 0.
        const qint64 remaining =
            std::max<qint64>(0, plan->integer(QStringLiteral("expected_amount")) - collected);
        c.exec(QStringLiteral("UPDATE reminders SET expected_amount=? WHERE id=?"),
               {remaining, reminder_id});
        audit(c, QStringLiteral("Tahsilat takip tutarı güncellendi"), QStringLiteral("reminders"),
              reminder_id, Json::object({{"collected", collected}, {"remaining", remaining}}));
    });
}

}  // namespace zembra
