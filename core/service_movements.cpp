/*
 * Lists, totals, saves and deletes the ledger movements of a customer. Amounts are stored as
 * positive integers, and the kind decides whether one raises or lowers the balance, both in the
 * SQL sum and in signed_amount. Saving and deleting check the user and the input, then do the
 * write, the audit entry and the reminder sync inside one transaction, in that order. Deleting
 * only stamps the row, so the reads here leave out rows with a deleted_at.
 */
#include "core/clock.h"
#include "core/error.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/service.h"

namespace zembra {
namespace {

const QString MOVEMENT_NOT_FOUND = QStringLiteral("Hareket bulunamadı.");

// Must agree with BALANCE_SQL on which kinds add, because save_movement takes one signed amount
// out of that sum and puts another in. An amount of 500 gives 500 for a kind in POSITIVE and -500
// otherwise.
qint64 signed_amount(const QString& kind, qint64 amount) {
    return POSITIVE.contains(kind) ? amount : -amount;
}

// Ends inside its WHERE clause so that balance() can append a further condition. Without rows SUM
// is null, which COALESCE turns into 0.
const QString BALANCE_SQL = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount ELSE -amount END), 0) "
    "FROM movements WHERE customer_id=? AND deleted_at IS NULL");

}  // namespace

// The LEFT JOIN keeps a movement whose user row cannot be found, with a null username.
Records Service::movements(qint64 customer_id) {
    if (!company_id_) return {};
    return db_.rows(QStringLiteral(
                        "SELECT m.*, u.username FROM movements m "
                        "JOIN customers c ON c.id=m.customer_id "
                        "LEFT JOIN users u ON u.id=m.user_id "
                        "WHERE m.customer_id=? AND c.company_id=? AND m.deleted_at IS NULL "
                        "ORDER BY m.occurred_at, m.id"),
                    {customer_id, *company_id_});
}

qint64 Service::balance(qint64 customer_id) {
    if (!company_id_) return 0;
    // A customer of another company counts as one without movements.
    return db_.connection()
        .scalar(BALANCE_SQL + QStringLiteral(" AND EXISTS(SELECT 1 FROM customers "
                                             "WHERE id=movements.customer_id AND company_id=?)"),
                {customer_id, *company_id_})
        .toLongLong();
}

CustomerTotals Service::customer_totals(qint64 customer_id) {
    // The card itself is not used. The query below filters by customer id alone, so a refusal of
    // the customer has to come from this call, before the sums are read.
    customer(customer_id);
    CustomerTotals totals;
    // GROUP BY gives no row for a kind without movements, so each kind starts at 0.
    for (const QString& kind : KINDS) totals.insert(kind, 0);
    for (const Record& row : db_.rows(QStringLiteral("SELECT kind, SUM(amount) AS total FROM movements "
                                                     "WHERE customer_id=? AND deleted_at IS NULL "
                                                     "GROUP BY kind"),
                                      {customer_id}))
        if (totals.contains(row.text(QStringLiteral("kind"))))
            totals[row.text(QStringLiteral("kind"))] = row.integer(QStringLiteral("total"));
    // Kinds 0 and 3 add, 1 and 2 subtract: totals of 1000, 300, 100 and 200 in the order of KINDS
    // give 1000 + 200 - 300 - 100 = 800.
    totals.insert(QStringLiteral("balance"), totals[KINDS[0]] + totals[KINDS[3]] -
                                                 totals[KINDS[1]] - totals[KINDS[2]]);
    return totals;
}

// Inserts a movement when movement_id is empty and otherwise rewrites that one, returning the id
// either way. allow_limit is the caller's consent to go past the blacklist and credit limit
// warnings; it lifts no other check.
qint64 Service::save_movement(qint64 customer_id, const QString& kind, qint64 amount,
                              const QString& occurred_at, const QString& description,
                              const std::optional<QString>& due_date,
                              std::optional<qint64> movement_id, bool allow_limit) {
    const Record user = require_user();
    const Record owner = customer(customer_id);
    if (!KINDS.contains(kind) || amount <= 0 || amount > MAX_CENTS)
        throw UserError(QStringLiteral("Geçerli işlem türü ve sıfırdan büyük tutar gerekli."));
    // Checked before the fraction of a second is dropped: 60.9 seconds ahead is too far.
    const QDateTime exact = parse_moment(occurred_at);
    const QString moment = exact.toString(u"yyyy-MM-ddTHH:mm:ss");
    if (exact > clock::now().addSecs(60))
        throw UserError(
            QStringLiteral("Geleceğe hareket kaydedilemez; vade veya hatırlatma kullanın."));
    // Stays null without a due date, and the UPDATE below writes it as it is, so an edit that
    // passes no due date clears the earlier one.
    QVariant stored_due;
    if (due_date && !due_date->isEmpty()) {
        stored_due = parse_iso_date(*due_date).toString(Qt::ISODate);
        if (kind != KINDS[0])
            throw UserError(
                QStringLiteral("Tahsilat vadesi yalnızca Borçlandır işleminde kullanılır."));
    }

    return db_.transaction([&](Connection& c) {
        std::optional<Record> before;
        qint64 old_signed = 0;
        if (movement_id) {
            // Matching the customer as well keeps an edit from moving a movement over from another
            // customer.
            before = c.one(QStringLiteral("SELECT * FROM movements WHERE id=? AND customer_id=? "
                                          "AND deleted_at IS NULL"),
                           {*movement_id, customer_id});
            if (!before) throw UserError(MOVEMENT_NOT_FOUND);
            old_signed = signed_amount(before->text(QStringLiteral("kind")),
                                       before->integer(QStringLiteral("amount")));
        }
        // The stored version is taken out before the new one is added, or an edit would count
        // twice. With a balance of 1000, changing a debit of 300 to 500 gives 1000 - 300 + 500 =
        // 1200.
        const qint64 new_balance =
            c.scalar(BALANCE_SQL, {customer_id}).toLongLong() - old_signed + signed_amount(kind, amount);
        if (kind == KINDS[0] && !allow_limit) {
            if (owner.integer(QStringLiteral("blacklisted")) != 0)
                throw UserError(QStringLiteral(
                    "Cari kara listede. Uyarıyı onaylayarak devam edebilirsiniz."));
            // A limit of 0 means no limit, and reaching the limit exactly is allowed: with 1000, a
            // new balance of 1000 passes and 1001 is refused.
            const qint64 limit = owner.integer(QStringLiteral("credit_limit"));
            if (limit != 0 && new_balance > limit)
                throw UserError(QStringLiteral(
                    "Borç limiti aşılıyor. Uyarıyı onaylayarak devam edebilirsiniz."));
        }
        // Stands outside the allow_limit branch, so consent cannot lift it, and it applies to
        // every kind and to edits as well.
        if (owner.integer(QStringLiteral("active")) == 0)
            throw UserError(QStringLiteral(
                "Pasif cariye hareket girilemez. Önce cari kartını etkinleştirin."));

        qint64 id = 0;
        if (movement_id) {
            c.exec(QStringLiteral("UPDATE movements SET kind=?, amount=?, occurred_at=?, "
                                  "description=?, due_date=?, updated_at=? WHERE id=?"),
                   {kind, amount, moment, description, stored_due, now(), *movement_id});
            id = *movement_id;
        } else {
            id = c.insert(QStringLiteral("INSERT INTO movements(customer_id, kind, amount, "
                                         "occurred_at, description, due_date, user_id, created_at) "
                                         "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                          {customer_id, kind, amount, moment, description, stored_due,
                           user[QStringLiteral("id")], now()});
        }
        const Json after = Json::object({{"kind", kind},
                                         {"amount", amount},
                                         {"occurred_at", occurred_at},
                                         {"description", description},
                                         {"due_date", due_date ? Json(*due_date) : Json()}});
        audit(c, movement_id ? QStringLiteral("Hareket değişti") : QStringLiteral("Hareket eklendi"),
              QStringLiteral("movements"), id,
              Json::object({{"before", before ? Json::from_record(*before) : Json()},
                            {"after", after},
                            {"limit_override", allow_limit}}));
        _sync_due_reminders(c, customer_id);
        return id;
    });
}

void Service::delete_movement(qint64 movement_id, const QString& reason) {
    const Record user = require_user();
    if (reason.trimmed().isEmpty()) throw UserError(QStringLiteral("Silme nedeni gerekli."));
    // The lookup compares company_id with IS, which also matches null with null: without an active
    // company it finds only movements of customers that have no company, where = would match
    // nothing.
    db_.transaction([&](Connection& c) {
        // Limited to the active company, like every other read of movements.
        const auto before = c.one(
            QStringLiteral("SELECT m.* FROM movements m JOIN customers c ON c.id=m.customer_id "
                           "WHERE m.id=? AND m.deleted_at IS NULL AND c.company_id IS ?"),
            {movement_id, company_id_ ? QVariant(*company_id_) : QVariant()});
        if (!before) throw UserError(MOVEMENT_NOT_FOUND);
        c.exec(QStringLiteral("UPDATE movements SET deleted_at=?, deleted_by=? WHERE id=?"),
               {now(), user[QStringLiteral("id")], movement_id});
        audit(c, QStringLiteral("Hareket silindi"), QStringLiteral("movements"), movement_id,
              Json::object({{"before", Json::from_record(*before)}, {"reason", reason}}));
        _sync_due_reminders(c, before->integer(QStringLiteral("customer_id")));
    });
}

}  // namespace zembra
