/*
 * Creates and removes a few sample customers in the current company. seed_demo goes through the
 * ordinary save calls and then marks each customer with demo=1. clear_demo goes by that mark alone
 * and reaches movements, reminders and their follow-up through the marked customer, so whatever
 * was added to such a customer later is removed as well.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/service.h"

#include <array>

namespace zembra {
namespace {

struct DemoCustomer {
    const char* title;
    qint64 debit;
    // Counted from the day of seeding; a negative number is already past. The debit itself is
    // dated ten days back, so -3 still falls a week after it.
    int due_in_days;
};

// Overdue, due today and due soon, so that every figure of the overview has something.
constexpr std::array<DemoCustomer, 3> DEMO_CUSTOMERS = {
    {{"KEMAL OTO TAMİR", 1250000, -3}, {"AHMET MARKET", 480000, 0}, {"MUSTAFA USTA", 850000, 2}}};

// Removes every row that hangs on a demo customer of the company, children first; ?1 is the
// company.
QStringList clear_demo_statements() {
    const QString customers =
        QStringLiteral("SELECT id FROM customers WHERE company_id=?1 AND demo=1");
    // Built around the customers query, so each finished statement holds ?1 once and clear_demo
    // can run them all with the same single value.
    const QString movements =
        QStringLiteral("SELECT id FROM movements WHERE customer_id IN (%1)").arg(customers);
    const QString reminders =
        QStringLiteral("SELECT id FROM reminders WHERE customer_id IN (%1)").arg(customers);
    // The follow-up tables come first because their rows are found through movements and
    // reminders; once those are gone, nothing would match.
    return {QStringLiteral("DELETE FROM collection_notes WHERE movement_id IN (%1)").arg(movements),
            QStringLiteral("DELETE FROM collection_state WHERE movement_id IN (%1)").arg(movements),
            QStringLiteral("DELETE FROM reminder_collection_notes WHERE reminder_id IN (%1)")
                .arg(reminders),
            QStringLiteral("DELETE FROM reminder_collection_state WHERE reminder_id IN (%1)")
                .arg(reminders),
            QStringLiteral("DELETE FROM reminders WHERE customer_id IN (%1)").arg(customers),
            QStringLiteral("DELETE FROM movements WHERE customer_id IN (%1)").arg(customers),
            QStringLiteral("DELETE FROM customers WHERE id IN (%1)").arg(customers)};
}

// Gives the 19-character form whose length move_reminder tests before it keeps a time of day.
QString stored(const QDateTime& moment) {
    return moment.toString(u"yyyy-MM-ddTHH:mm:ss");
}

}  // namespace

// Refuses to run while a demo customer is left in the company. With no company set this check is
// skipped, and the first save_customer throws instead.
void Service::seed_demo() {
    admin();
    if (company_id_ && !db_.connection()
                            .scalar(QStringLiteral("SELECT 1 FROM customers WHERE company_id=? "
                                                   "AND demo=1 LIMIT 1"),
                                    {*company_id_})
                            .isNull())
        throw UserError(QStringLiteral("Demo kayıtları zaten mevcut."));
    // Read once, so that all the sample dates share one base even if the clock passes midnight
    // meanwhile.
    const QDateTime moment = clock::now();
    for (const DemoCustomer& demo : DEMO_CUSTOMERS) {
        const qint64 id =
            save_customer({{QStringLiteral("title"), QString::fromUtf8(demo.title)},
                           {QStringLiteral("phone"), QStringLiteral("0555 000 00 00")},
                           {QStringLiteral("note"), QStringLiteral("DEMO • Örnek kayıttır")}});
        // Marked before the movement and reminder are added, so clear_demo can already find them
        // through the customer.
        db_.transaction([&](Connection& c) {
            c.exec(QStringLiteral("UPDATE customers SET demo=1 WHERE id=?"), {id});
        });
        save_movement(id, KINDS[0], demo.debit, stored(moment.addDays(-10)),
                      QStringLiteral("Demo veresiye"),
                      moment.date().addDays(demo.due_in_days).toString(Qt::ISODate));
        save_reminder(id, QStringLiteral("Ödeme için ara"),
                      QStringLiteral("DEMO • Tahsilat görüşmesi"), stored(moment.addSecs(120)),
                      stored(moment), QStringLiteral("Yüksek"));
    }
    db_.transaction([&](Connection& c) {
        audit(c, QStringLiteral("Demo oluşturuldu"), QStringLiteral("customers"));
    });
}

// With no company NULL is bound, and = matches nothing: no row is deleted, but an audit entry with
// an empty list is still written.
void Service::clear_demo() {
    db_.transaction([&](Connection& c) {
        admin();
        const QVariant company = company_id_ ? QVariant(*company_id_) : QVariant();
        // The ids are gathered first, since the audit entry needs them once the rows are gone.
        Json::Array removed;
        for (const Record& row :
             c.rows(QStringLiteral("SELECT id FROM customers WHERE company_id=? "
                                   "AND demo=1 ORDER BY id"),
                    {company}))
            removed.emplace_back(row.integer(QStringLiteral("id")));
        for (const QString& sql : clear_demo_statements()) c.exec(sql, {company});
        audit(c, QStringLiteral("Demo kayıtları temizlendi"), QStringLiteral("customers"),
              std::nullopt, Json(std::move(removed)));
    });
}

}  // namespace zembra
