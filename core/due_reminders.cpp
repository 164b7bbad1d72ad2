#include "core/clock.h"
#include "core/ledger_scan.h"
#include "core/money.h"
#include "core/service.h"

#include <unordered_map>

namespace zembra {
namespace {

const QString SYNC_SQL = QStringLiteral(
    "SELECT m.id, m.customer_id, m.kind, m.amount, m.due_date, m.deleted_at, m.description, "
    "m.user_id, c.title AS customer_title, r.id AS reminder_id, r.expected_amount, r.title, "
    "r.description AS reminder_description, r.event_at, r.notify_at, r.source_due_date, "
    "r.auto_closed, r.done, r.deleted_at AS reminder_deleted_at "
    "FROM movements m JOIN customers c ON c.id=m.customer_id "
    "LEFT JOIN reminders r ON r.movement_id=m.id "
    "WHERE c.company_id=? AND ((m.due_date IS NOT NULL AND m.due_date <> '') OR r.id IS NOT NULL)");
// The same for one customer, through the customer's movement index.
const QString SYNC_ONE_SQL = SYNC_SQL + QStringLiteral(" AND m.customer_id=?");

// The values a qualifying dated debit wants in its reminder.
struct Wanted {
    qint64 expected_amount;
    QString title;
    QString description;
    QString event_at;
    QString source_due_date;
    qint64 closed;
};

QString display_date(const QString& iso) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy") : iso;
}

Wanted wanted_for(const Record& row, qint64 remaining) {
    const QString customer_title = row.text(QStringLiteral("customer_title"));
    const QString due = row.text(QStringLiteral("due_date"));
    const QStringList lines = {
        QStringLiteral("Cari: ") + customer_title,
        QStringLiteral("Tutar: ") + money(row.integer(QStringLiteral("amount"))),
        QStringLiteral("Kalan: ") + money(remaining),
        QStringLiteral("Vade: ") + display_date(due),
        QStringLiteral("Açıklama: ") + row.text(QStringLiteral("description")),
        QStringLiteral("Hareket No: ") + QString::number(row.integer(QStringLiteral("id")))};
    return {remaining,
            QStringLiteral("Vade • ") + customer_title,
            lines.join(u'\n'),
            due + QStringLiteral("T09:00:00"),
            due,
            remaining == 0 ? 1 : 0};
}

bool qualifies(const Record& row) {
    return row.text(QStringLiteral("kind")) == KINDS[0] &&
           !row.text(QStringLiteral("due_date")).isEmpty() && row.is_null(QStringLiteral("deleted_at"));
}

}  // namespace

void Service::_sync_due_reminders(Connection& c, std::optional<qint64> customer_id) {
    if (!company_id_) return;
    const ledger::Scan scan = customer_id ? ledger::scan_customer(c, *customer_id)
                                          : ledger::scan_company(c, *company_id_);
    std::unordered_map<qint64, qint64> uncovered;
    for (const ledger::Uncovered& debt : scan.uncovered) uncovered[debt.movement_id] = debt.remaining;

    const Records rows = customer_id ? c.rows(SYNC_ONE_SQL, {*company_id_, *customer_id})
                                     : c.rows(SYNC_SQL, {*company_id_});
    for (const Record& row : rows) {
        const qint64 movement_id = row.integer(QStringLiteral("id"));
        const bool has_reminder = !row.is_null(QStringLiteral("reminder_id"));
        const qint64 reminder_id = row.integer(QStringLiteral("reminder_id"));
        if (!qualifies(row)) {
            if (!has_reminder) continue;
            if (row.is_null(QStringLiteral("expected_amount")) ||
                row.integer(QStringLiteral("expected_amount")) != 0)
                c.exec(QStringLiteral("UPDATE reminders SET expected_amount=0 WHERE id=?"), {reminder_id});
            if (row.integer(QStringLiteral("auto_closed")) == 0) {
                c.exec(QStringLiteral("UPDATE reminders SET done=1, auto_closed=1 WHERE id=?"),
                       {reminder_id});
                audit(c, QStringLiteral("Vade hatırlatması pasifleştirildi"),
                      QStringLiteral("reminders"), reminder_id);
            }
            continue;
        }
        const auto found = uncovered.find(movement_id);
        const Wanted wanted = wanted_for(row, found == uncovered.end() ? 0 : found->second);
        if (!has_reminder) {
            const qint64 id = c.insert(
                QStringLiteral("INSERT INTO reminders(customer_id, title, description, event_at, "
                               "notify_at, user_id, created_at, movement_id, source_due_date, done, "
                               "auto_closed, expected_amount) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {row[QStringLiteral("customer_id")], wanted.title, wanted.description,
                 wanted.event_at, wanted.event_at, row[QStringLiteral("user_id")], now(), movement_id,
                 wanted.source_due_date, wanted.closed, wanted.closed, wanted.expected_amount});
            audit(c, QStringLiteral("Otomatik vade hatırlatması oluşturuldu"),
                  QStringLiteral("reminders"), id, Json::object({{"movement_id", movement_id}}));
            continue;
        }
        const bool due_changed = row.text(QStringLiteral("source_due_date")) != wanted.source_due_date;
        const QVariant notify_at = due_changed ? QVariant(wanted.event_at) : row[QStringLiteral("notify_at")];
        const QVariant deleted_at = due_changed ? QVariant() : row[QStringLiteral("reminder_deleted_at")];
        const qint64 done = wanted.closed ? 1
                            : (due_changed || row.integer(QStringLiteral("auto_closed")) != 0)
                                ? 0
                                : row.integer(QStringLiteral("done"));
        const bool same =
            !row.is_null(QStringLiteral("expected_amount")) &&
            row.integer(QStringLiteral("expected_amount")) == wanted.expected_amount &&
            row.text(QStringLiteral("title")) == wanted.title &&
            row.text(QStringLiteral("reminder_description")) == wanted.description &&
            row.text(QStringLiteral("event_at")) == wanted.event_at && !due_changed &&
            row.integer(QStringLiteral("auto_closed")) == wanted.closed &&
            row.integer(QStringLiteral("done")) == done;
        if (same) continue;
        c.exec(QStringLiteral("UPDATE reminders SET expected_amount=?, title=?, description=?, "
                              "event_at=?, source_due_date=?, auto_closed=?, notify_at=?, "
                              "deleted_at=?, done=? WHERE id=?"),
               {wanted.expected_amount, wanted.title, wanted.description, wanted.event_at,
                wanted.source_due_date, wanted.closed, notify_at, deleted_at, done, reminder_id});
        audit(c, QStringLiteral("Otomatik vade hatırlatması güncellendi"), QStringLiteral("reminders"),
              reminder_id,
              Json::object({{"expected_amount", wanted.expected_amount},
                            {"title", wanted.title},
                            {"description", wanted.description},
                            {"event_at", wanted.event_at},
                            {"source_due_date", wanted.source_due_date},
                            {"auto_closed", wanted.closed},
                            {"notify_at", Json::from_variant(notify_at)},
                            {"deleted_at", Json::from_variant(deleted_at)},
                            {"done", done}}));
    }
}

}  // namespace zembra
