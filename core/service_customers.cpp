/*
 * Saves, reads, lists and deletes customer cards. A save turns the given fields into a list in the
 * order of CUSTOMER_FIELDS, checks it, and binds it by position to SQL built from that same order,
 * so the two must stay in step. customer() ties an id to the current company and throws if there
 * is no match; the update and delete paths lean on it, because their own SQL goes by the id alone.
 * The balances in the list come from a ledger scan, not from the card rows.
 */
#include "core/clock.h"
#include "core/customer_search.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/ledger_scan.h"
#include "core/money.h"
#include "core/service.h"
#include "core/text.h"

#include <sqlite3.h>

#include <cstring>
#include <unordered_set>

namespace zembra {
namespace {

const QString NOT_FOUND = QStringLiteral("Cari bulunamadı.");

// The fourteen card fields with their defaults applied, in their fixed order.
std::vector<std::pair<QString, QVariant>> card_values(const CustomerFields& fields) {
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& field : CUSTOMER_FIELDS) {
        QVariant value = fields.value(field);
        // Tells a field left out from one given empty; only the former gets a default. Updates
        // pass through here too, so a caller must give the full card: an edit without credit_limit
        // stores 0, and one without active makes the customer active.
        if (!fields.contains(field)) {
            if (field == u"credit_limit" || field == u"blacklisted")
                value = qint64(0);
            else if (field == u"active")
                value = qint64(1);
            else
                value = QString();
        }
        values.emplace_back(field, value);
    }
    return values;
}

// Goes by the type held, not by whether the value would convert, so both the double 12.0 and the
// text "12" are refused.
bool is_whole_number(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// Changes the values in place but not their number or order, so what is bound to the SQL and what
// is written to the audit are the same cleaned values.
void check_card(std::vector<std::pair<QString, QVariant>>& values) {
    for (auto& [field, value] : values) {
        if (field == u"title") {
            value = value.toString().trimmed();
            if (value.toString().isEmpty())
                throw UserError(QStringLiteral("Ünvan / Ad Soyad zorunludur."));
        } else if (field == u"credit_limit") {
            // The type is tested first because a conversion alone would round a fraction and turn
            // unreadable text into 0, which would then pass the range test.
            if (!is_whole_number(value) || value.toLongLong() < 0 || value.toLongLong() > MAX_CENTS)
                throw UserError(QStringLiteral("Borç limiti geçersiz."));
            value = value.toLongLong();
        } else if (field == u"blacklisted" || field == u"active") {
            value = qint64(value.toBool() ? 1 : 0);
        } else {
            value = value.toString();
        }
    }
}

Json values_json(const std::vector<std::pair<QString, QVariant>>& values) {
    Json::Object object;
    for (const auto& [field, value] : values) object.emplace_back(field, Json::from_variant(value));
    return Json(std::move(object));
}

// The next number of the table's sequence whose code is still free: imported customers keep
// their own codes, which may collide with the numbered form.
qint64 next_customer_number(Connection& c) {
    // Takes the larger of the sequence and the highest id: sequence 12 with highest id 9 gives 13.
    // The sequence remembers ids whose rows were deleted. Each part falls back to 0 on its own,
    // because SQLite's MAX of two values is NULL as soon as one of them is; an empty table thus
    // starts at 1.
    qint64 number =
        c.scalar(
             QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence "
                            "WHERE name='customers'), 0), COALESCE(MAX(id), 0)) FROM customers"))
            .toLongLong() +
        1;
    // The number is padded to six digits, so 13 is tried as CR-000013. The search covers the
    // customers of all companies, not just the current one.
    while (!c.scalar(QStringLiteral("SELECT 1 FROM customers WHERE code=?"),
                     {QStringLiteral("CR-%1").arg(number, 6, 10, QChar(u'0'))})
                .isNull())
        ++number;
    return number;
}

// Needs a row whose balance and overdue are already filled in by customer_list. The balance is
// debit minus credit, so above 0 the customer owes. A filter text not named here, the empty one
// included, keeps every row.
bool keeps(const QString& filter, const Record& row) {
    const qint64 balance = row.integer(QStringLiteral("balance"));
    if (filter == u"Borçlular") return balance > 0;
    if (filter == u"Alacaklılar") return balance < 0;
    if (filter == u"Bakiyesi sıfır") return balance == 0;
    if (filter == u"Gecikenler") return row.integer(QStringLiteral("overdue")) != 0;
    if (filter == u"Kara liste") return row.integer(QStringLiteral("blacklisted")) != 0;
    if (filter == u"Pasif cariler") return row.integer(QStringLiteral("active")) == 0;
    return true;
}

}  // namespace

// An id of another company is treated just like one that doesn't exist.
Record Service::customer(qint64 customer_id) {
    if (!company_id_) throw UserError(NOT_FOUND);
    auto row = db_.one(QStringLiteral("SELECT * FROM customers WHERE id=? AND company_id=?"),
                       {customer_id, *company_id_});
    if (!row) throw UserError(NOT_FOUND);
    return *row;
}

// Updates the card when an id is given and otherwise creates a new customer; either way it returns
// the id. The row and its audit entry are written in the same transaction.
qint64 Service::save_customer(const CustomerFields& fields, std::optional<qint64> customer_id) {
    require_user();
    auto values = card_values(fields);
    check_card(values);
    const qint64 id = db_.transaction([&](Connection& c) {
        Params params;
        // The card values form the middle of the parameters. The update appends the id; the insert
        // puts id and code in front and company and time behind.
        for (const auto& [field, value] : values) params.push_back(value);
        if (customer_id) {
            // Gives the audit its earlier state, and must come before the UPDATE for that. It also
            // throws for a customer outside the current company, which the UPDATE wouldn't notice.
            const Record before = customer(*customer_id);
            QStringList assignments;
            for (const QString& field : CUSTOMER_FIELDS)
                assignments << field + QStringLiteral("=?");
            params.push_back(*customer_id);
            c.exec(
                QStringLiteral("UPDATE customers SET %1 WHERE id=?").arg(assignments.join(u", ")),
                params);
            audit(c, QStringLiteral("Cari güncellendi"), QStringLiteral("customers"), *customer_id,
                  Json::object(
                      {{"before", Json::from_record(before)}, {"after", values_json(values)}}));
            // Called after the UPDATE, so that it works from the new card.
            _sync_due_reminders(c, *customer_id);
            return *customer_id;
        }
        // Only a new customer gets this far without a company; for an update, customer() has
        // already thrown.
        if (!company_id_) throw UserError(QStringLiteral("Firma/defter bulunamadı veya pasif."));
        // The number serves as both id and code. It is picked in the transaction that inserts the
        // row, so that no other writer takes it in between.
        const qint64 number = next_customer_number(c);
        params.insert(params.begin(),
                      {number, QStringLiteral("CR-%1").arg(number, 6, 10, QChar(u'0'))});
        params.push_back(*company_id_);
        params.push_back(now());
        // %2 expands to one "?, " for each card field. With fourteen fields that makes 2 + 14 + 2
        // = 18 placeholders, matching the 18 parameters.
        const qint64 new_id =
            c.insert(QStringLiteral("INSERT INTO customers(id, code, %1, company_id, created_at) "
                                    "VALUES(?, ?, %2?, ?)")
                         .arg(CUSTOMER_FIELDS.join(u", "),
                              QStringLiteral("?, ").repeated(CUSTOMER_FIELDS.size())),
                     params);
        audit(c, QStringLiteral("Cari eklendi"), QStringLiteral("customers"), new_id,
              Json::object({{"before", Json()}, {"after", values_json(values)}}));
        return new_id;
    });
    return id;
}

// Shows what a deletion would take away, without changing anything. Movements and reminders
// already marked deleted are left out of its counts, whereas delete_customer removes and counts
// those too, so its audit entry can show higher numbers.
DeletePreview Service::customer_delete_preview(qint64 customer_id) {
    admin();
    DeletePreview preview;
    preview.customer = customer(customer_id);
    Connection& c = db_.connection();
    preview.movements =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements WHERE customer_id=? "
                                "AND deleted_at IS NULL"),
                 {customer_id})
            .toLongLong();
    preview.reminders =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM reminders WHERE customer_id=? "
                                "AND deleted_at IS NULL"),
                 {customer_id})
            .toLongLong();
    // ?1 is used twice but bound once. Only state rows are counted, not notes, as in
    // delete_customer.
    preview.tracking =
        c.scalar(
             QStringLiteral("SELECT (SELECT COUNT(*) FROM collection_state WHERE movement_id IN "
                            "(SELECT id FROM movements WHERE customer_id=?1)) + "
                            "(SELECT COUNT(*) FROM reminder_collection_state WHERE reminder_id IN "
                            "(SELECT id FROM reminders WHERE customer_id=?1))"),
             {customer_id})
            .toLongLong();
    preview.balance = balance(customer_id);
    return preview;
}

// Removes the rows for good instead of setting deleted_at, and leaves one audit entry with the
// code, the title and the counts.
void Service::delete_customer(qint64 customer_id) {
    admin();
    // Read before the deletion because the audit needs the code and title afterwards, and because
    // this call is what refuses a customer of another company.
    const Record row = customer(customer_id);
    db_.transaction([&](Connection& c) {
        const Params id{customer_id};
        // Both counts have to be taken before the deletes; afterwards they would be 0.
        const qint64 movement_count =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements WHERE customer_id=?"), id)
                .toLongLong();
        const qint64 reminder_count =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM reminders WHERE customer_id=?"), id)
                .toLongLong();
        // Notes and state are found through the movements and reminders, so they must go while
        // those rows still exist. In the other order the subqueries would find nothing and the
        // rows would stay behind.
        c.exec(QStringLiteral("DELETE FROM collection_notes WHERE movement_id IN "
                              "(SELECT id FROM movements WHERE customer_id=?)"),
               id);
        c.exec(QStringLiteral("DELETE FROM collection_state WHERE movement_id IN "
                              "(SELECT id FROM movements WHERE customer_id=?)"),
               id);
        // changes() speaks only of the latest statement, so it is read right after the state
        // delete and before the next one.
        qint64 tracking = c.changes();
        c.exec(QStringLiteral("DELETE FROM reminder_collection_notes WHERE reminder_id IN "
                              "(SELECT id FROM reminders WHERE customer_id=?)"),
               id);
        c.exec(QStringLiteral("DELETE FROM reminder_collection_state WHERE reminder_id IN "
                              "(SELECT id FROM reminders WHERE customer_id=?)"),
               id);
        tracking += c.changes();
        c.exec(QStringLiteral("DELETE FROM reminders WHERE customer_id=?"), id);
        c.exec(QStringLiteral("DELETE FROM movements WHERE customer_id=?"), id);
        c.exec(QStringLiteral("DELETE FROM customers WHERE id=?"), id);
        // The customer was read before the transaction began and may be gone by now; in that case
        // no audit entry is written.
        if (c.changes() == 0) throw UserError(NOT_FOUND);
        audit(c, QStringLiteral("Cari silindi"), QStringLiteral("customers"), customer_id,
              Json::object({{"code", row.text(QStringLiteral("code"))},
                            {"title", row.text(QStringLiteral("title"))},
                            {"deleted_movements", movement_count},
                            {"deleted_reminders", reminder_count},
                            {"deleted_tracking_records", tracking}}));
    });
}

// A light list for choosing a customer, read straight from the statement without a ledger scan. TR
// isn't a collation built into SQLite, so the connection must have it registered.
std::vector<CustomerChoice> Service::customer_choices() {
    std::vector<CustomerChoice> choices;
    if (!company_id_) return choices;
    const auto text = [](sqlite3_stmt* row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    };
    db_.connection().each_row(
        QStringLiteral("SELECT id, title, code FROM customers WHERE "
                       "company_id=? ORDER BY title COLLATE TR, id"),
        {*company_id_}, [&](sqlite3_stmt* row) {
            choices.push_back({sqlite3_column_int64(row, 0), text(row, 1), text(row, 2)});
        });
    return choices;
}

Records Service::customers(const QString& search, const QString& filter) {
    if (!company_id_) return {};
    return ledger::customer_list(db_.connection(), *company_id_, clock::now().date(), search,
                                 filter);
}

// Scans the ledger for the sums, collects the customers with an overdue debit in one query, and
// then lays both over the card rows before searching and filtering.
Records ledger::customer_list(Connection& c, qint64 company_id, const QDate& day,
                              const QString& search, const QString& filter) {
    const ledger::Scan scan = ledger::scan_company(c, company_id);
    std::unordered_set<qint64> overdue;
    const QByteArray today = day.toString(Qt::ISODate).toUtf8();
    // A postponed debit counts by its new date, so it isn't overdue until that day has passed.
    // Whether its follow-up is finished plays no part here.
    c.each_row(
        QStringLiteral("SELECT m.customer_id, COALESCE(NULLIF(s.postponed_to, ''), m.due_date) "
                       "FROM json_each(?) j JOIN movements m ON m.id=j.value "
                       "LEFT JOIN collection_state s ON s.movement_id=m.id"),
        {ledger::id_array(scan.uncovered)}, [&](sqlite3_stmt* row) {
            const auto* due = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            // ISO dates compare byte by byte in calendar order. A debit due today isn't overdue
            // yet, and a NULL date is skipped because strcmp can't take one.
            if (due != nullptr && std::strcmp(due, today.constData()) < 0)
                overdue.insert(sqlite3_column_int64(row, 0));
        });
    const QString folded_search = fold(search);
    Records result;
    for (Record& row :
         c.rows(QStringLiteral(
                    "SELECT *, 0 AS debit, 0 AS credit, NULL AS last_transaction, 0 AS balance, "
                    "0 AS overdue FROM customers WHERE company_id=? ORDER BY title COLLATE TR, "
                    "id"),
                {company_id})) {
        const qint64 id = row.integer(QStringLiteral("id"));
        // A customer the scan has no sums for keeps the zeros and the NULL set by the query.
        if (const auto found = scan.sums.find(id); found != scan.sums.end()) {
            row.set(QStringLiteral("debit"), found->second.debit);
            row.set(QStringLiteral("credit"), found->second.credit);
            row.set(QStringLiteral("last_transaction"), found->second.last_transaction);
            row.set(QStringLiteral("balance"), found->second.debit - found->second.credit);
        }
        row.set(QStringLiteral("overdue"), qint64(overdue.count(id) ? 1 : 0));
        // The row's text is matched against the folded search, so the search text has to be folded
        // before the loop. An empty search skips the match, and a row must pass both this and the
        // filter.
        if (!search.isEmpty() && !matches(customer_search_text(row), folded_search)) continue;
        if (keeps(filter, row)) result.push_back(std::move(row));
    }
    return result;
}

}  // namespace zembra
