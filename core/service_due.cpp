// The reads behind the reminders page and the due notice, bounded in SQL so that a file with
// hundreds of thousands of reminders costs only what is shown or due.
#include "core/clock.h"
#include "core/service.h"

#include <sqlite3.h>

#include <QDateTime>

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_set>
#include <vector>

namespace zembra {
namespace {

// Reminders are read through the (done, notify_at) index, which also gives the list's order
// (notify time, then id, either way); customers of other companies are passed over on the way.
const QString PAGE_SELECT = QStringLiteral(
    "SELECT r.*, c.title AS customer_title, c.phone FROM reminders r "
    "INDEXED BY idx_reminder_due CROSS JOIN customers c ON c.id=r.customer_id "
    "WHERE c.company_id=? AND r.deleted_at IS NULL AND r.done=? ");
// The parts of the list, each in its order straight from that index.
const QString DUE_PART = QStringLiteral("AND r.notify_at<=? ORDER BY r.notify_at DESC, r.id DESC");
const QString AHEAD_PART = QStringLiteral("AND r.notify_at>? ORDER BY r.notify_at, r.id");
const QString WEEK_PART =
    QStringLiteral("AND r.notify_at>? AND r.notify_at<=? ORDER BY r.notify_at, r.id");
const QString DONE_PART = QStringLiteral("ORDER BY r.notify_at DESC, r.id DESC");

const QString DUE_REMINDERS_SQL = QStringLiteral(
    "SELECT r.id, r.title, r.notify_at, r.movement_id, r.customer_id, r.expected_amount, "
    "c.title AS customer_title FROM reminders r INDEXED BY idx_reminder_due CROSS JOIN customers c "
    "ON c.id=r.customer_id WHERE r.done=0 AND r.notify_at<=? AND r.auto_closed=0 "
    "AND r.deleted_at IS NULL AND c.company_id=? ORDER BY r.notify_at, r.id");

const QString NEXT_NOTIFY_SQL = QStringLiteral(
    "SELECT r.notify_at FROM reminders r INDEXED BY idx_reminder_due CROSS JOIN customers c "
    "ON c.id=r.customer_id WHERE r.done=0 AND r.notify_at>? AND r.auto_closed=0 "
    "AND r.deleted_at IS NULL AND c.company_id=? ORDER BY r.notify_at LIMIT 1");

// The live dated movements and the movements that some reminder row points at, whatever that
// row's state; both are read from their indexes alone, without touching the tables.
const QString DATED_SQL = QStringLiteral(
    "SELECT id FROM movements INDEXED BY idx_movement_due "
    "WHERE deleted_at IS NULL AND due_date>''");
const QString LINKED_SQL = QStringLiteral(
    "SELECT movement_id FROM reminders INDEXED BY idx_reminder_movement "
    "WHERE movement_id IS NOT NULL");
// Of the movements given as a JSON array, the debits of the company.
const QString COMPANY_DEBITS_SQL = QStringLiteral(
    "SELECT m.id FROM json_each(?) j JOIN movements m ON m.id=j.value "
    "JOIN customers c ON c.id=m.customer_id WHERE m.kind='Borçlandır' AND c.company_id=?");

std::vector<qint64> ids(Connection& c, const QString& sql) {
    std::vector<qint64> found;
    c.each_row(sql, {}, [&](sqlite3_stmt* row) { found.push_back(sqlite3_column_int64(row, 0)); });
    std::sort(found.begin(), found.end());
    return found;
}

// Dated debits of the company without any linked reminder: only these can stand in the notice as
// collections. On a file kept by this program there are none, and finding that out costs two
// index reads and a merge.
std::unordered_set<qint64> unlinked_debits(Connection& c, qint64 company_id) {
    const std::vector<qint64> dated = ids(c, DATED_SQL);
    const std::vector<qint64> linked = ids(c, LINKED_SQL);
    std::vector<qint64> loose;
    std::set_difference(dated.begin(), dated.end(), linked.begin(), linked.end(),
                        std::back_inserter(loose));
    std::unordered_set<qint64> debits;
    if (loose.empty()) return debits;
    QStringList texts;
    for (const qint64 id : loose) texts << QString::number(id);
    c.each_row(COMPANY_DEBITS_SQL, {u'[' + texts.join(u',') + u']', company_id},
               [&](sqlite3_stmt* row) { debits.insert(sqlite3_column_int64(row, 0)); });
    return debits;
}

// The balances of the customers given as a JSON array, those in credit counting 0.
const QString OPEN_BALANCES_SQL = QStringLiteral(
    "SELECT COALESCE(SUM(MAX(balance, 0)), 0) FROM (SELECT SUM(CASE WHEN m.kind IN (?, ?) "
    "THEN m.amount WHEN m.kind IN (?, ?) THEN -m.amount ELSE 0 END) AS balance "
    "FROM json_each(?) j JOIN movements m ON m.customer_id=j.value "
    "WHERE m.deleted_at IS NULL GROUP BY m.customer_id)");

// A manual reminder is about its customer as a whole, so that customer's balance stands for
// everything of it; an automatic reminder keeps what is left of its debit as its expected
// amount, brought up to date with every change of the movements.
std::optional<qint64> open_total(Connection& c, const Records& reminders,
                                 const Records& collections) {
    std::set<qint64> whole;
    for (const Record& reminder : reminders)
        if (reminder.is_null(QStringLiteral("movement_id")))
            whole.insert(reminder.integer(QStringLiteral("customer_id")));
    qint64 total = 0;
    std::unordered_set<qint64> debits;
    for (const Record& reminder : reminders) {
        if (reminder.is_null(QStringLiteral("movement_id")) ||
            whole.contains(reminder.integer(QStringLiteral("customer_id"))) ||
            !debits.insert(reminder.integer(QStringLiteral("movement_id"))).second)
            continue;
        if (reminder.is_null(QStringLiteral("expected_amount"))) return std::nullopt;
        total += reminder.integer(QStringLiteral("expected_amount"));
    }
    for (const Record& item : collections)
        if (!whole.contains(item.integer(QStringLiteral("customer_id"))) &&
            debits.insert(item.integer(QStringLiteral("id"))).second)
            total += item.integer(QStringLiteral("remaining"));
    if (whole.empty()) return total;
    QStringList ids;
    for (const qint64 id : whole) ids << QString::number(id);
    return total + c.scalar(OPEN_BALANCES_SQL, {POSITIVE[0], POSITIVE[1], KINDS[1], KINDS[2],
                                                u'[' + ids.join(u',') + u']'})
                       .toLongLong();
}

}  // namespace

Records Service::reminder_list(ReminderFilter filter, const QString& current_time) {
    require_user();
    if (!company_id_) return {};
    using F = ReminderFilter;
    const QString week = QDateTime::fromString(current_time, Qt::ISODate)
                             .addDays(7)
                             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    Records rows;
    const auto append = [&](const QString& sql, const Params& params) {
        Records part = db_.rows(PAGE_SELECT + sql, params);
        if (rows.empty()) {
            rows = std::move(part);
            return;
        }
        rows.insert(rows.end(), std::make_move_iterator(part.begin()),
                    std::make_move_iterator(part.end()));
    };
    if (filter == F::Pending || filter == F::Due || filter == F::All)
        append(DUE_PART, {*company_id_, 0, current_time});
    if (filter == F::Pending || filter == F::All)
        append(AHEAD_PART, {*company_id_, 0, current_time});
    if (filter == F::Upcoming) append(WEEK_PART, {*company_id_, 0, current_time, week});
    if (filter == F::Done || filter == F::All) append(DONE_PART, {*company_id_, 1});
    return rows;
}

Service::DueItems Service::due_items(const QString& current_time) {
    require_user();
    if (!company_id_) return {};
    Connection& c = db_.connection();
    DueItems due;
    due.reminders = c.rows(DUE_REMINDERS_SQL, {current_time, *company_id_});
    due.next_notify_at = c.scalar(NEXT_NOTIFY_SQL, {current_time, *company_id_}).toString();

    // The ledger scan runs only when some dated debit has no reminder to stand for it.
    const std::unordered_set<qint64> unlinked = unlinked_debits(c, *company_id_);
    const QString today = current_time.left(10);
    if (!unlinked.empty()) {
        for (Record& item : collections()) {
            if (!unlinked.contains(item.integer(QStringLiteral("id")))) continue;
            if (item.text(QStringLiteral("effective_due")) > today) continue;
            due.collections.push_back(std::move(item));
        }
    }
    due.open_total = open_total(c, due.reminders, due.collections);
    return due;
}

std::optional<Record> Service::live_movement(qint64 movement_id) {
    require_user();
    if (!company_id_) return std::nullopt;
    return db_.one(QStringLiteral("SELECT m.* FROM movements m "
                                  "JOIN customers c ON c.id=m.customer_id "
                                  "WHERE m.id=? AND m.deleted_at IS NULL AND c.company_id=?"),
                   {movement_id, *company_id_});
}

QString Service::next_reminder_change(const QString& current_time) {
    require_user();
    if (!company_id_) return {};
    const QDateTime now = QDateTime::fromString(current_time, Qt::ISODate);
    const QString week_ahead = now.addDays(7).toString(Qt::ISODate);
    const QString sql = QStringLiteral(
        "SELECT r.notify_at FROM reminders r JOIN customers c ON c.id=r.customer_id "
        "WHERE r.done=0 AND r.deleted_at IS NULL AND r.notify_at > ? AND c.company_id=? "
        "ORDER BY r.notify_at LIMIT 1");
    Connection& c = db_.connection();
    const QString falls_due = c.scalar(sql, {current_time, *company_id_}).toString();
    const QString enters_week = c.scalar(sql, {week_ahead, *company_id_}).toString();
    if (enters_week.isEmpty()) return falls_due;
    const QString entry =
        QDateTime::fromString(enters_week, Qt::ISODate).addDays(-7).toString(Qt::ISODate);
    return falls_due.isEmpty() ? entry : std::min(falls_due, entry);
}

DataStamp Service::data_stamp() {
    return zembra::data_stamp(db_.connection());
}

}  // namespace zembra
