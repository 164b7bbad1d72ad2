// The import plan: every source row validated, customers matched and movements linked, in one
// pass over the rows and without writing anything.
#include "core/error.h"
#include "core/service.h"
#include "import/matching.h"
#include "import/plan.h"
#include "import/row_reading.h"

#include <sqlite3.h>

#include <QSet>

#include <optional>

namespace zembra::importer {
namespace {

// What a reference leads to: a customer id, or nothing when it is ambiguous.
using Link = std::optional<qint64>;

// The separator keeps the two halves apart: space "a" with reference "bc" must not give the same
// key as "ab" with "c". With an empty space the separator is still there, so keys have to be built
// here and not by hand.
QString link_key(const QString& space, const QString& reference) {
    return space + QChar(0x1f) + reference;
}

// For an EXA source the company file the table comes from, so that links never cross Terkon
// companies; empty for other sources.
QString space_of(const Source& source, const Table& table) {
    // The part before the first slash: "firm/cards" gives "firm", and a name without a slash is
    // used whole.
    return source.terkon ? table.name.section(u'/', 0, 0) : QString();
}

// Reads the source's own column names and not the mapping, so a row can be described even when the
// mapping itself was refused. The record's label is the first of the three columns with text in
// it, and stays empty if none has any.
Issue issue_for(const Table& table, const Row& row, const QString& reason) {
    Issue issue;
    issue.tablo = table.name;
    issue.satir = row.number;
    issue.kaynak_id = text(table.value(row, QStringLiteral("ID")));
    for (const char* column : {"Unvan", "MusteriAdi", "Aciklama"}) {
        issue.kayit = text(table.value(row, QLatin1String(column)));
        if (!issue.kayit.isEmpty()) break;
    }
    issue.neden = reason;
    return issue;
}

// Worked out once per table from whole columns, then passed to each of its rows.
AmountStyles styles_of(const Table& table) {
    AmountStyles styles;
    for (auto entry = table.mapping.constBegin(); entry != table.mapping.constEnd(); ++entry) {
        if (entry.value() == u"amount")
            styles.amount = amount_style(table, entry.key());
        else if (entry.value() == u"debit")
            styles.debit = amount_style(table, entry.key());
        else if (entry.value() == u"credit")
            styles.credit = amount_style(table, entry.key());
    }
    return styles;
}

// Holds the state of a single preview and is good for one `run`, which moves the plan out.
// Customer ids tell their origin by sign: above zero an existing customer, below zero a planned
// one. The source is kept by reference and pending rows point into it, so it must stay unchanged
// until `run` returns.
class Planner {
  public:
    Planner(Connection& connection, qint64 company_id, const Source& source, bool merge)
        : c_(connection), company_id_(company_id), source_(source), merge_(merge) {}

    // The order matters. Existing customers come first so that cards can be matched with them; all
    // customer tables precede the movement tables, so a movement may refer to a card from a table
    // further down. Existing signatures can be counted only once the movements are linked, and
    // settling needs those counts.
    Plan run() {
        load_existing();
        for (const Table& table : source_.tables)
            if (table.role == Role::customers) customer_table(table);
        // Without customer tables the references can only mean customers already in the company,
        // so their codes become the link keys.
        if (!source_.terkon && !has_customer_table()) link_existing_codes();
        for (const Table& table : source_.tables)
            if (table.role == Role::movements) movement_table(table);
        count_existing_signatures();
        settle_movements();
        return std::move(plan_);
    }

  private:
    void load_existing() {
        c_.each_row(QStringLiteral("SELECT id, code, title, phone, tax_number, company_id=? "
                                   "FROM customers"),
                    {company_id_}, [&](sqlite3_stmt* row) {
                        auto column = [&](int i) {
                            return QString::fromUtf8(
                                reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                                sqlite3_column_bytes(row, i));
                        };
                        const qint64 id = sqlite3_column_int64(row, 0);
                        // A customer of another company is never a match; its code is kept only so
                        // that `customer_row` can refuse a new card that uses it.
                        if (sqlite3_column_int(row, 5) == 0) {
                            other_codes_.insert(column(1));
                            return;
                        }
                        CustomerValues values;
                        values.code = column(1);
                        values.title = column(2);
                        values.phone = column(3);
                        values.tax_number = column(4);
                        CardKeys keys = CardKeys::of(values);
                        // An existing customer is not a card of this source, so it must not be
                        // compared by a code as written in the file.
                        keys.source_code.clear();
                        existing_codes_.emplace_back(values.code, id);
                        candidates_.add(id, std::move(keys), false);
                    });
    }

    bool has_customer_table() const {
        for (const Table& table : source_.tables)
            if (table.role == Role::customers) return true;
        return false;
    }

    void link_existing_codes() {
        for (const auto& [code, id] : existing_codes_) link(link_key({}, code), id);
    }

    // Links a key, or marks it ambiguous when it is linked already.
    void link(const QString& key, Link target) {
        // A second link makes the key ambiguous even if it names the same target, and nothing
        // makes it usable again: linking a key to 5 twice leaves no value.
        const auto found = links_.find(key);
        if (found == links_.end())
            links_.insert(key, target);
        else
            *found = std::nullopt;
    }

    // The table's checked mapping, or why it cannot be used: every row of the table is then
    // skipped with that reason.
    static std::pair<std::vector<FieldColumn>, QString> mapping_of(const Table& table) {
        try {
            return {checked_mapping(table), QString()};
        } catch (const UserError& failure) {
            return {{}, failure.message()};
        }
    }

    void customer_table(const Table& table) {
        const auto [columns, mapping_failure] = mapping_of(table);
        const QString space = space_of(source_, table);
        for (const Row& row : table.rows) {
            // Counted before anything can fail, so each row is counted whatever becomes of it.
            ++plan_.found_customers;
            try {
                // Thrown per row so that a bad mapping is reported like a bad row: five rows give
                // five issues and no customers.
                if (!mapping_failure.isEmpty()) throw UserError(mapping_failure);
                customer_row(table, row, mapped_through(columns, row), space);
            } catch (const UserError& failure) {
                plan_.issues.push_back(issue_for(table, row, failure.message()));
            }
        }
    }

    // Each card ends in one of four ways: refused as a repeated reference, matched with a known
    // candidate, refused because another company holds its code, or planned as new. Apart from the
    // first, each outcome records the link that movements will look up, without a value when the
    // card leads to no customer.
    void customer_row(const Table& table, const Row& row, const Mapped& record,
                      const QString& space) {
        const CustomerValues values = customer_values(record);
        const QString source_id = text(record.value(QStringLiteral("source_id")));
        // The strongest identity present is used: a card with id "7", code "C1" and title "T" is
        // keyed by "7", and without an id by "C1".
        const QString reference = !source_id.isEmpty()     ? source_id
                                  : !values.code.isEmpty() ? values.code
                                                           : values.title;
        const QString key = link_key(space, reference);
        if (links_.contains(key)) {
            // The earlier link is withdrawn too, since a movement could mean either card. A
            // customer already planned under that reference stays in the plan.
            links_[key] = std::nullopt;
            throw UserError(REPEATED_REFERENCE);
        }
        const CardKeys keys = CardKeys::of(values, source_id, space);
        const MatchResult found = candidates_.match(keys);
        Link result;
        if (!found.matches.empty()) {
            ++plan_.duplicates;
            // Linking needs the merge option, exactly one match and no code conflict. Otherwise
            // `result` stays empty, and movements that refer to the card are refused.
            if (merge_ && found.matches.size() == 1 && !found.code_conflict)
                result = found.matches.front();
            links_.insert(key, result);
            plan_.issues.push_back(issue_for(table, row,
                                             found.code_conflict ? CODE_CONFLICT
                                             : result            ? LINKED
                                                                 : DUPLICATE_CUSTOMER));
        } else if (!values.code.isEmpty() && other_codes_.contains(values.code)) {
            // Codes are unique over the whole file: the insert would fail at the commit.
            links_.insert(key, std::nullopt);
            plan_.issues.push_back(issue_for(table, row, CODE_IN_OTHER_COMPANY));
        } else {
            // The id follows from the list's size before the insertion: the first planned customer
            // gets -1 and the third -3.
            result = -static_cast<qint64>(plan_.customers.size()) - 1;
            plan_.customers.push_back({*result, values});
            // From here on the new card is a candidate itself, so a later row that matches it is
            // treated as a duplicate instead of being planned again.
            candidates_.add(*result, keys, true);
            links_.insert(key, result);
        }
        if (source_.terkon) return;
        // Movements may name a customer by code or title as well as by id. The alias equal to
        // `reference` is left out, because linking that key a second time would make it ambiguous.
        for (const QString& alias : {values.code, values.title})
            if (!alias.isEmpty() && alias != reference) link(link_key({}, alias), result);
    }

    // A movement row as the first pass leaves it: refused with a reason, or linked and
    // waiting for the duplicate check.
    struct Pending {
        // Both pointers lead into `source_`, which outlives the pending rows.
        const Table* table;
        const Row* row;
        // Empty while the row is still accepted; only then do `customer_id` and `signature` hold
        // usable values.
        QString refusal;
        qint64 customer_id = 0;
        MovementValues values;
        QString signature;
    };

    void movement_table(const Table& table) {
        const auto [columns, mapping_failure] = mapping_of(table);
        const AmountStyles styles = styles_of(table);
        const QString space = space_of(source_, table);
        for (const Row& row : table.rows) {
            ++plan_.found_movements;
            Pending entry{&table, &row, {}, 0, {}, {}};
            try {
                if (!mapping_failure.isEmpty()) throw UserError(mapping_failure);
                link_movement(mapped_through(columns, row), styles, space, entry);
            } catch (const UserError& failure) {
                entry.refusal = failure.message();
            }
            // Refused rows are kept as well, so that `settle_movements` reports issues in source
            // order.
            pending_.push_back(std::move(entry));
        }
    }

    void link_movement(const Mapped& record, const AmountStyles& styles, const QString& space,
                       Pending& entry) {
        // Source totals are added before the link is checked, so a readable movement with an
        // unknown customer still counts: a debit of 100 kuruş raises `source_debit` by 100 and
        // later shows up as a difference. A row whose values cannot be read throws first and is in
        // no total.
        entry.values = movement_values(record, styles);
        (is_debit_kind(entry.values.kind) ? plan_.source_debit : plan_.source_credit) +=
            entry.values.amount;
        const QString reference = text(record.value(QStringLiteral("customer_ref")));
        const auto found = links_.constFind(link_key(space, reference));
        // An unknown reference and an ambiguous one are refused alike; the first has no entry, the
        // second an entry without a value.
        if (found == links_.constEnd() || !*found) throw UserError(BAD_LINK + reference);
        entry.customer_id = **found;
        entry.signature = signature(entry.values, entry.customer_id);
    }

    // How often each signature an imported movement of an existing customer has is already in
    // the file (deleted movements included), looked up through the customer and time index
    // for these signatures only, so that the work and the memory follow the rows imported,
    // not the movements the file holds.
    void count_existing_signatures() {
        // The JSON text is written directly: a document of objects would cost several times
        // the memory of the rows themselves.
        QString wanted;
        QSet<QString> asked;
        for (const Pending& entry : pending_) {
            // Planned customers have negative ids and no movements in the data file yet, so there
            // is nothing to look up for them.
            if (!entry.refusal.isEmpty() || entry.customer_id <= 0) continue;
            // Each signature is asked for once. Listed twice, it would join the same stored
            // movement twice, and `COUNT(*)` would report 2 where the file holds 1.
            if (asked.contains(entry.signature)) continue;
            asked.insert(entry.signature);
            const MovementValues& v = entry.values;
            wanted += wanted.isEmpty() ? u'[' : u',';
            wanted += u'[' + QString::number(entry.customer_id) + u',' +
                      Json(v.occurred_at).dump() + u',' + Json(v.kind).dump() + u',' +
                      QString::number(v.amount) + u',' + Json(v.description).dump() + u']';
        }
        if (wanted.isEmpty()) return;
        wanted += u']';
        // The whole list is bound as one JSON text, so the statement and its single parameter stay
        // the same for any number of rows. Signatures without a stored movement return no row and
        // later read as 0.
        c_.each_row(
            QStringLiteral(
                "WITH w(customer_id, occurred_at, kind, amount, description) AS ("
                "SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]'), "
                "json_extract(value, '$[2]'), json_extract(value, '$[3]'), "
                "json_extract(value, '$[4]') FROM json_each(?)) "
                "SELECT w.customer_id, w.occurred_at, w.kind, w.amount, w.description, COUNT(*) "
                "FROM w JOIN movements m ON m.customer_id=w.customer_id "
                "AND m.occurred_at=w.occurred_at AND m.kind=w.kind AND m.amount=w.amount "
                "AND m.description=w.description GROUP BY 1, 2, 3, 4, 5"),
            {wanted}, [&](sqlite3_stmt* row) {
                auto column = [&](int i) {
                    return QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                        sqlite3_column_bytes(row, i));
                };
                // `due_date` is neither queried nor set here, so `signature` must not depend on
                // it, or these keys would miss those of the pending rows.
                MovementValues values;
                values.occurred_at = column(1);
                values.kind = column(2);
                values.amount = sqlite3_column_int64(row, 3);
                values.description = column(4);
                existing_signatures_.insert(signature(values, sqlite3_column_int64(row, 0)),
                                            sqlite3_column_int64(row, 5));
            });
    }

    void settle_movements() {
        for (Pending& entry : pending_) {
            if (entry.refusal.isEmpty()) {
                const qint64 count = ++import_signatures_[entry.signature];
                // Occurrences are compared by number, not mere presence. If the file holds 2 equal
                // movements and a Terkon source has 3, the first two are duplicates and the third
                // is imported. For other sources a repeat within the import is also a duplicate:
                // with none stored, the first is imported and the second skipped.
                if (count <= existing_signatures_.value(entry.signature) ||
                    (!source_.terkon && count >= 2)) {
                    ++plan_.duplicates;
                    entry.refusal = DUPLICATE_MOVEMENT;
                }
            }
            if (!entry.refusal.isEmpty())
                plan_.issues.push_back(issue_for(*entry.table, *entry.row, entry.refusal));
            else
                plan_.movements.push_back({entry.customer_id, std::move(entry.values)});
        }
        pending_.clear();
    }

    Connection& c_;
    qint64 company_id_;
    const Source& source_;
    bool merge_;
    Plan plan_;
    Candidates candidates_;
    QSet<QString> other_codes_;
    std::vector<std::pair<QString, qint64>> existing_codes_;
    // Keys come from `link_key`. A key without a value is ambiguous and stays in the map so that a
    // later card cannot claim it afresh.
    QHash<QString, Link> links_;
    QHash<QString, qint64> existing_signatures_;
    QHash<QString, qint64> import_signatures_;
    std::vector<Pending> pending_;
};

}  // namespace

Plan preview(Service& service, const Source& source, bool merge) {
    // Comes before the company lookup and before any row is read. A missing company ends the whole
    // preview with an error, whereas a bad row only becomes an issue in the plan.
    service.admin();
    const std::optional<qint64> company = service.company_id();
    if (!company) throw UserError(QStringLiteral("Firma/defter bulunamadı veya pasif."));
    return Planner(service.db().connection(), *company, source, merge).run();
}

}  // namespace zembra::importer
