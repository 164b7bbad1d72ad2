/*
 * Saves, lists, deletes and re-times the reminders attached to a company's customers. Each write
 * runs in one transaction that also writes its audit entry, and an existing reminder is first
 * looked up through live_reminder, so a deleted one or one of another company fails with the same
 * message. Input is checked before the transaction opens, while checks that depend on the stored
 * row run inside it. Rows carrying a movement_id are driven by a ledger movement and can't be
 * edited here, though they can be deleted, postponed or marked done.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/service.h"

#include <algorithm>

namespace zembra {
namespace {

const QString NOT_FOUND = QStringLiteral("Hatırlatma bulunamadı.");
const QStringList PRIORITIES = {QStringLiteral("Düşük"), QStringLiteral("Normal"),
                                QStringLiteral("Yüksek")};

// The second parameter is a switch: bound as true it lets finished and auto-closed reminders
// through, bound as false it leaves the open ones. The id settles the order of reminders with the
// same notify time.
const QString LIST_SQL = QStringLiteral(
    "SELECT r.*, c.title AS customer_title, c.phone FROM reminders r "
    "JOIN customers c ON c.id=r.customer_id WHERE c.company_id=? AND r.deleted_at IS NULL "
    "AND (? OR (r.done=0 AND r.auto_closed=0)) ORDER BY r.notify_at, r.id");

// A live reminder of a customer of the company; reminders of other companies count as missing.
Record live_reminder(Connection& c, std::optional<qint64> company_id, qint64 reminder_id) {
    // IS is used because the company may be absent: a null is then bound, and "= NULL" would match
    // no row at all, while IS treats null as a comparable value.
    const auto row =
        c.one(QStringLiteral("SELECT r.* FROM reminders r "
                             "JOIN customers c ON c.id=r.customer_id "
                             "WHERE r.id=? AND r.deleted_at IS NULL AND c.company_id IS ?"),
              {reminder_id, company_id ? QVariant(*company_id) : QVariant()});
    if (!row) throw UserError(NOT_FOUND);
    return *row;
}

// What a reminder saved without an amount expects: the open balance, never a credit.
qint64 expected_from_balance(qint64 balance) {
    // The limit is tested before the clamp, so only a debt that is too large is refused. A balance
    // of 12000 is expected in full, and one of -500 becomes 0.
    if (balance > MAX_CENTS)
        throw UserError(
            QStringLiteral("Cari bakiyesi tutar sınırını aşıyor; beklenen ödemeyi elle girin."));
    return std::max<qint64>(balance, 0);
}

template <class T>
Json or_null(const std::optional<T>& value) {
    Json json;
    if (value) json = Json(*value);
    return json;
}

}  // namespace

qint64 Service::save_reminder(qint64 customer_id, const QString& title, const QString& description,
                              const QString& event_at, const QString& notify_at,
                              const QString& priority, std::optional<qint64> reminder_id,
                              std::optional<qint64> expected_amount, bool is_collection) {
    const Record user = require_user();
    customer(customer_id);
    if (expected_amount && (*expected_amount < 0 || *expected_amount > MAX_CENTS))
        throw UserError(QStringLiteral("Beklenen ödeme geçerli bir kuruş tutarı olmalı."));
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) throw UserError(QStringLiteral("Hatırlatma başlığı gerekli."));
    if (!PRIORITIES.contains(priority)) throw UserError(QStringLiteral("Öncelik geçersiz."));
    const QString event = stored_moment(event_at);
    const QString notify = stored_moment(notify_at);

    return db_.transaction([&](Connection& c) {
        // The balance is read inside the transaction that stores it. This holds for an edit too:
        // saving an existing reminder without an amount replaces its earlier expected amount with
        // the customer's present balance.
        const qint64 amount =
            expected_amount ? *expected_amount : expected_from_balance(balance(customer_id));
        const qint64 collection = is_collection ? 1 : 0;
        qint64 id = 0;
        if (reminder_id) {
            const Record before = live_reminder(c, company_id_, *reminder_id);
            if (!before.is_null(QStringLiteral("movement_id")))
                throw UserError(QStringLiteral(
                    "Otomatik hatırlatmanın bilgilerini ilgili hareketten düzenleyin."));
            c.exec(
                QStringLiteral("UPDATE reminders SET customer_id=?, title=?, description=?, "
                               "event_at=?, notify_at=?, priority=?, is_collection=? WHERE id=?"),
                {customer_id, trimmed, description, event, notify, priority, collection,
                 *reminder_id});
            id = *reminder_id;
        } else {
            id = c.insert(QStringLiteral("INSERT INTO reminders(customer_id, title, description, "
                                         "event_at, notify_at, priority, user_id, created_at, "
                                         "is_collection) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {customer_id, trimmed, description, event, notify, priority,
                           user[QStringLiteral("id")], now(), collection});
        }
        // Both branches leave expected_amount to this statement; being in the same transaction, a
        // failure here also undoes the insert or update above.
        c.exec(QStringLiteral("UPDATE reminders SET expected_amount=? WHERE id=?"), {amount, id});
        audit(c, QStringLiteral("Hatırlatma kaydedildi"), QStringLiteral("reminders"), id,
              Json::object({{"expected_amount", amount}, {"is_collection", is_collection}}));
        return id;
    });
}

Records Service::reminders(bool include_done) {
    require_user();
    if (!company_id_) return {};
    return db_.rows(LIST_SQL, {*company_id_, include_done});
}

// Deletion only stamps deleted_at, so the row stays in the table but live_reminder no longer finds
// it, and deleting it a second time throws.
void Service::delete_reminder(qint64 reminder_id) {
    require_user();
    db_.transaction([&](Connection& c) {
        const Record before = live_reminder(c, company_id_, reminder_id);
        c.exec(QStringLiteral("UPDATE reminders SET deleted_at=? WHERE id=?"),
               {now(), reminder_id});
        audit(c, QStringLiteral("Hatırlatma silindi"), QStringLiteral("reminders"), reminder_id,
              Json::object({{"before", Json::from_record(before)}}));
    });
}

void Service::reminder_action(qint64 reminder_id, const std::optional<QString>& notify_at,
                              std::optional<bool> done) {
    require_user();
    const std::optional<QString> snooze_to =
        notify_at ? std::optional<QString>(stored_moment(*notify_at)) : std::nullopt;
    db_.transaction([&](Connection& c) {
        const Record row = live_reminder(c, company_id_, reminder_id);
        // Comparing the optional with false is true only for an explicit request to reopen, not
        // for an absent value. An auto-closed reminder therefore refuses postponing and reopening
        // but still accepts being marked done.
        if (row.integer(QStringLiteral("auto_closed")) != 0 && (snooze_to || done == false))
            throw UserError(
                QStringLiteral("Bu hareketin aktif tahsilat vadesi / kalan borcu yok."));
        // Postponing reopens the reminder, and the explicit done value is applied afterwards so
        // that it wins: a new time together with done=true ends with the new time and done=1.
        if (snooze_to)
            c.exec(QStringLiteral("UPDATE reminders SET notify_at=?, done=0 WHERE id=?"),
                   {*snooze_to, reminder_id});
        if (done)
            c.exec(QStringLiteral("UPDATE reminders SET done=? WHERE id=?"),
                   {*done ? 1 : 0, reminder_id});
        audit(c, QStringLiteral("Hatırlatma durumu değişti"), QStringLiteral("reminders"),
              reminder_id,
              Json::object({{"notify_at", or_null(notify_at)}, {"done", or_null(done)}}));
    });
}

}  // namespace zembra
