// Source rows read through their mapping into the values of a customer or a movement.
#include "core/error.h"
#include "core/service.h"
#include "import/plan.h"
#include "import/row_reading.h"

#include <QSet>

namespace zembra::importer {
namespace {

bool is_field(const QString& key) {
    for (const Field& field : FIELDS)
        if (field.key == key) return true;
    return false;
}

// The movement kind a kind text names, by its matching form; empty when it names none.
QString kind_named(const QString& kind_text) {
    // Both sides of the comparison go through norm, so case and Turkish letters do not matter:
    // "BORÇ DEKONTU" becomes borcdekontu and gives Borçlandır. The whole form has to match, not a
    // part of it.
    static const std::array<std::pair<QString, QString>, 6> names = {{
        {norm(QStringLiteral("Borçlandır")), QStringLiteral("Borçlandır")},
        {norm(QStringLiteral("Alacaklandır")), QStringLiteral("Alacaklandır")},
        {norm(QStringLiteral("Tahsilat")), QStringLiteral("Tahsilat")},
        {norm(QStringLiteral("Ödeme")), QStringLiteral("Ödeme")},
        {norm(QStringLiteral("Borç Dekontu")), QStringLiteral("Borçlandır")},
        {norm(QStringLiteral("Alacak Dekontu")), QStringLiteral("Alacaklandır")},
    }};
    const QString key = norm(kind_text);
    for (const auto& [name, kind] : names)
        if (name == key) return kind;
    return {};
}

const Value& field_value(const Mapped& record, const QString& key) {
    // Static, because the function returns a reference and needs an object that outlives the call.
    // A reference to a found value points into the record and lasts only as long as it does.
    static const Value absent;
    const auto found = record.constFind(key);
    return found == record.constEnd() ? absent : *found;
}

}  // namespace

// The pointers lead into this object, so the result must not outlive it, and a copy of the object
// needs its own call. The order is that of CUSTOMERS; active is left out because it is not kept as
// text.
std::array<std::pair<QString, const QString*>, 12> CustomerValues::texts() const {
    return {{{QStringLiteral("code"), &code},
             {QStringLiteral("title"), &title},
             {QStringLiteral("contact"), &contact},
             {QStringLiteral("phone"), &phone},
             {QStringLiteral("phone2"), &phone2},
             {QStringLiteral("email"), &email},
             {QStringLiteral("address"), &address},
             {QStringLiteral("city"), &city},
             {QStringLiteral("district"), &district},
             {QStringLiteral("tax_office"), &tax_office},
             {QStringLiteral("tax_number"), &tax_number},
             {QStringLiteral("note"), &note}}};
}

bool is_debit_kind(const QString& kind) {
    return POSITIVE.contains(kind);
}

std::vector<FieldColumn> checked_mapping(const Table& table) {
    QSet<QString> fields;
    // The mapping is keyed by column title, so two titles can name the same field, such as Tel and
    // Gsm both on phone. In a record the later one would silently replace the earlier, hence the
    // refusal.
    for (const QString& field : table.mapping)
        if (fields.contains(field))
            throw UserError(DOUBLE_FIELD);
        else
            fields.insert(field);
    std::vector<FieldColumn> columns;
    for (auto entry = table.mapping.constBegin(); entry != table.mapping.constEnd(); ++entry) {
        // A title that the table lacks gives -1 and is refused here, so the positions handed on
        // are valid for the table's columns. If a title occurs twice, the first column is taken.
        const qsizetype index = table.columns.indexOf(entry.key());
        if (index < 0 || !is_field(entry.value())) throw UserError(BAD_MAPPING);
        columns.push_back({entry.value(), index});
    }
    return columns;
}

Mapped mapped_through(const std::vector<FieldColumn>& columns, const Row& row) {
    Mapped record;
    record.reserve(static_cast<qsizetype>(columns.size()));
    // A row shorter than the table yields absent cells, so a record has an entry for each mapped
    // field.
    for (const FieldColumn& column : columns) record.insert(column.field, row.cell(column.index));
    return record;
}

// Checks the mapping again on every call. A loop over many rows should call checked_mapping once
// and then mapped_through for each row.
Mapped mapped(const Table& table, const Row& row) {
    return mapped_through(checked_mapping(table), row);
}

QString text(const Value& value) {
    return value.plain().trimmed();
}

CustomerValues customer_values(const Mapped& record) {
    CustomerValues values;
    auto field = [&](const char* key) { return text(field_value(record, QLatin1String(key))); };
    values.code = field("code");
    values.title = field("title");
    values.contact = field("contact");
    values.phone = field("phone");
    values.phone2 = field("phone2");
    values.email = field("email");
    values.address = field("address");
    values.city = field("city");
    values.district = field("district");
    values.tax_office = field("tax_office");
    values.tax_number = field("tax_number");
    values.note = field("note");
    if (values.title.isEmpty()) throw UserError(NO_TITLE);
    const QString active = norm(field("active"));
    // The empty text belongs to this list, so a missing or blank cell makes the customer active. A
    // text in neither list is refused instead of being taken for one of the two.
    static const QStringList on = {QString(), QStringLiteral("1"), QStringLiteral("true"),
                                   QStringLiteral("aktif")};
    static const QStringList off = {QStringLiteral("0"), QStringLiteral("false"),
                                    QStringLiteral("pasif")};
    if (off.contains(active))
        values.active = 0;
    else if (on.contains(active))
        values.active = 1;
    else
        throw UserError(BAD_ACTIVE);
    return values;
}

// Takes the amount and direction from the debit or credit column when one of them is not zero,
// otherwise from the amount column together with the kind. A debit of "150,00" with a blank kind
// and amount gives 15000 kuruş and Borçlandır.
MovementValues movement_values(const Mapped& record, const AmountStyles& styles) {
    const qint64 debit = cents(field_value(record, QStringLiteral("debit")), styles.debit);
    const qint64 credit = cents(field_value(record, QStringLiteral("credit")), styles.credit);
    const QString kind_text = text(field_value(record, QStringLiteral("kind")));
    QString kind = kind_named(kind_text);
    // A kind that is written but not recognised is refused here; otherwise it would look blank
    // below and be replaced by one guessed from the column.
    if (!kind_text.isEmpty() && kind.isEmpty()) throw UserError(UNKNOWN_KIND);

    qint64 amount = 0;
    const Value& amount_value = field_value(record, QStringLiteral("amount"));
    if (debit != 0 || credit != 0) {
        // Zero stands for an empty cell here, so a row with 0 in one column and a positive sum in
        // the other is clear. Two filled columns or a negative sum leave the direction open.
        if (debit < 0 || credit < 0 || (debit != 0 && credit != 0))
            throw UserError(UNCLEAR_DIRECTION);
        if (kind.isEmpty())
            kind = debit != 0 ? QStringLiteral("Borçlandır") : QStringLiteral("Alacaklandır");
        // A kind stated in the source has to lie on the same side as the filled column. The blank
        // kind is filled in first because this test needs one.
        if (is_debit_kind(kind) != (debit != 0)) throw UserError(KIND_AGAINST_DIRECTION);
        amount = debit != 0 ? debit : credit;
        // Beside a debit or credit the amount column only serves as a cross-check. A blank one is
        // passed over, since cents would read it as 0 and report a mismatch.
        if (!text(amount_value).isEmpty()) {
            qint64 stated = 0;
            try {
                stated = cents(amount_value, styles.amount);
            } catch (const UserError&) {
                // A stated amount that cannot be read is reported as a mismatch, not with the
                // reader's own message.
                throw UserError(AMOUNT_MISMATCH);
            }
            if (stated != amount) throw UserError(AMOUNT_MISMATCH);
        }
    } else {
        amount = cents(amount_value, styles.amount);
    }
    // Catches what the amount branch leaves open: a blank amount has become 0, and without a kind
    // the amount alone shows no direction.
    if (kind.isEmpty() || amount <= 0) throw UserError(NO_AMOUNT_OR_KIND);

    MovementValues values;
    values.kind = kind;
    values.amount = amount;
    values.occurred_at = stamp(field_value(record, QStringLiteral("occurred_at")),
                               field_value(record, QStringLiteral("time")));
    const Value& due = field_value(record, QStringLiteral("due_date"));
    // The first ten characters are the date: 2024-03-05T14:30:00 is kept as 2024-03-05.
    if (!text(due).isEmpty()) values.due_date = stamp(due).left(10);
    values.description = text(field_value(record, QStringLiteral("description")));
    return values;
}

// Joins the customer, time, kind, amount in kuruş and description into one comparable text. The
// due date takes no part, so movements that differ only in it give the same signature.
QString signature(const MovementValues& movement, qint64 customer_id) {
    // Only the description, which comes last, is free text: the parts before it have fixed
    // forms without the separator, so different movements never join to the same text.
    static const QChar separator(0x1f);
    return QString::number(customer_id) + separator + movement.occurred_at + separator +
           movement.kind + separator + QString::number(movement.amount) + separator +
           movement.description;
}

}  // namespace zembra::importer
