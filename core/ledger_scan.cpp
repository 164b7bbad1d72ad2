/*
 * Works out what each customer owes by setting credits against debits, oldest debit first. Rows
 * from SQLite or records already read become small `Entry` values, are brought into customer and
 * time order, and go through `settle`, which produces the whole `Scan`. The three scan functions
 * differ only in where the entries come from and how they get their order. That order is what
 * `settle` depends on: it recognises a customer by consecutive entries and covers debits in the
 * sequence it finds them.
 */
#include "core/ledger_scan.h"

#include <sqlite3.h>

#include <QDate>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace zembra::ledger {
namespace {

// `Other` counts in no sum, but such an entry still takes its place in time and can be a
// customer's last transaction.
enum class Kind : unsigned char { Debit, Credit, Collection, Payment, Other };

// The four kind names differ in their UTF-8 length, so one comparison decides.
Kind kind_of(const unsigned char* text, int bytes) {
    static constexpr std::string_view DEBIT = "Borçlandır", CREDIT = "Alacaklandır",
                                      COLLECTION = "Tahsilat", PAYMENT = "Ödeme";
    const std::string_view kind(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
    // The lengths are 12, 13, 8 and 6 bytes. They serve as case labels, so a further kind with one
    // of these lengths will not compile as a case of its own and has to share the existing one.
    switch (bytes) {
        case DEBIT.size(): return kind == DEBIT ? Kind::Debit : Kind::Other;
        case CREDIT.size(): return kind == CREDIT ? Kind::Credit : Kind::Other;
        case COLLECTION.size(): return kind == COLLECTION ? Kind::Collection : Kind::Other;
        case PAYMENT.size(): return kind == PAYMENT ? Kind::Payment : Kind::Other;
        default: return Kind::Other;
    }
}

// Timestamps compare as their UTF-8 bytes, as in SQL; 24 bytes hold every stored form.
using TimeKey = std::array<char, 24>;

// Both readers start from a zeroed entry, and `occurred` relies on it: a timestamp shorter than 24
// bytes is padded with zeros, which makes comparing the full width well defined.
struct Entry {
    qint64 id;
    qint64 customer_id;
    qint64 amount;
    TimeKey occurred;
    qint64 due_day;  // Julian day of the due date; 0 when it is missing or no date
    Kind kind;
    bool dated;
};

// Customer first, so that each customer's entries lie together, then time, then id, so that
// movements with the same timestamp are always settled in the same sequence.
struct Before {
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.customer_id != b.customer_id) return a.customer_id < b.customer_id;
        const int order = std::memcmp(a.occurred.data(), b.occurred.data(), a.occurred.size());
        return order != 0 ? order < 0 : a.id < b.id;
    }
};

// YYYY-MM-DD as a Julian day, without building a QString for every row; 0 for another text.
qint64 julian_day(const unsigned char* text, int bytes) {
    // The length test comes first because the two separator positions are read right after it.
    if (bytes < 10 || text[4] != '-' || text[7] != '-') return 0;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (int i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (text[i] < '0' || text[i] > '9') return 0;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    if (bytes > 10) return 0;
    // Digits in the right places may still name no day: 2023-02-30 passes the loop and ends as 0
    // here.
    const QDate date(fields[0], fields[1], fields[2]);
    return date.isValid() ? date.toJulianDay() : 0;
}

// Columns are read by position, in the order `COLUMNS` selects them.
Entry read_entry(sqlite3_stmt* row) {
    Entry entry{};
    entry.id = sqlite3_column_int64(row, 0);
    entry.customer_id = sqlite3_column_int64(row, 1);
    const int bytes = sqlite3_column_bytes(row, 2);
    std::memcpy(entry.occurred.data(), sqlite3_column_text(row, 2),
                std::min<size_t>(static_cast<size_t>(bytes), entry.occurred.size()));
    entry.kind = kind_of(sqlite3_column_text(row, 3), sqlite3_column_bytes(row, 3));
    entry.amount = sqlite3_column_int64(row, 4);
    entry.dated = sqlite3_column_type(row, 5) != SQLITE_NULL && sqlite3_column_bytes(row, 5) > 0;
    // Only a dated debit needs the day, so parsing is skipped for other kinds. A due text that is
    // no date leaves `dated` true with `due_day` 0, and the debit still counts as dated.
    if (entry.dated && entry.kind == Kind::Debit)
        entry.due_day = julian_day(sqlite3_column_text(row, 5), sqlite3_column_bytes(row, 5));
    return entry;
}

// The same entry from a movement the service has already read.
Entry record_entry(const Record& movement, const std::array<size_t, 6>& at) {
    const std::vector<QVariant>& v = movement.values();
    const QByteArray occurred = v[at[2]].toString().toUtf8();
    const QByteArray kind = v[at[3]].toString().toUtf8();
    const QByteArray due = v[at[5]].isNull() ? QByteArray() : v[at[5]].toString().toUtf8();
    const auto bytes = [](const QByteArray& text) {
        return reinterpret_cast<const unsigned char*>(text.constData());
    };
    Entry entry{};
    entry.id = v[at[0]].toLongLong();
    entry.customer_id = v[at[1]].toLongLong();
    std::memcpy(entry.occurred.data(), occurred.constData(),
                std::min<size_t>(static_cast<size_t>(occurred.size()), entry.occurred.size()));
    entry.kind = kind_of(bytes(kind), static_cast<int>(kind.size()));
    entry.amount = v[at[4]].toLongLong();
    entry.dated = !due.isEmpty();
    if (entry.dated && entry.kind == Kind::Debit)
        entry.due_day = julian_day(bytes(due), static_cast<int>(due.size()));
    return entry;
}

// A text that fills all 24 bytes has no terminating zero, hence the bounded length.
QString time_text(const TimeKey& key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(strnlen(key.data(), key.size())));
}

// Entries must be grouped by customer and ordered by time within each customer.
Scan settle(const std::vector<Entry>& entries) {
    // Two passes per customer: the first adds up all credits, so a collection also covers debits
    // that came before it, and the second spends that pool in time order. With credits of 100
    // against dated debits of 70 and then 50, the first is covered and the second keeps 20 open.
    // Afterwards debit minus credit equals the open amounts, dated and undated, minus
    // `unset_credit`. A customer without entries gets no sums at all.
    Scan scan;
    for (size_t begin = 0; begin < entries.size();) {
        const qint64 customer = entries[begin].customer_id;
        size_t end = begin;
        CustomerSums& sums = scan.sums[customer];
        qint64 pool = 0;
        for (; end < entries.size() && entries[end].customer_id == customer; ++end) {
            const Entry& e = entries[end];
            if (e.kind == Kind::Credit || e.kind == Kind::Collection) {
                pool += e.amount;
                sums.credit += e.amount;
            } else if (e.kind == Kind::Debit || e.kind == Kind::Payment) {
                sums.debit += e.amount;
            }
        }
        // The group holds at least one entry, so `end - 1` is valid; being the last in time, it
        // carries the latest timestamp.
        sums.last_transaction = time_text(entries[end - 1].occurred);
        for (size_t i = begin; i < end; ++i) {
            const Entry& e = entries[i];
            if (e.kind != Kind::Debit && e.kind != Kind::Payment) continue;
            const qint64 applied = std::min(pool, e.amount);
            pool -= applied;
            const qint64 remaining = e.amount - applied;
            // Payments and undated debits use up the pool in their turn like dated ones, but what
            // stays open of them is kept only as a sum.
            if (e.kind != Kind::Debit || !e.dated) {
                sums.undated_open += remaining;
                continue;
            }
            // Covered debits are listed too; only those with something left also go into
            // `uncovered`.
            scan.dated_debits.push_back(e.id);
            if (remaining > 0) scan.uncovered.push_back({e.id, customer, remaining, e.due_day});
        }
        sums.unset_credit = pool;
        begin = end;
    }
    // Gathered customer by customer, the ids are put in ascending order here, while `uncovered`
    // keeps its customer and time order.
    std::sort(scan.dated_debits.begin(), scan.dated_debits.end());
    return scan;
}

const QString COLUMNS =
    QStringLiteral("SELECT id, customer_id, occurred_at, kind, amount, due_date FROM movements ");
// The description comes last so that the first six columns keep the positions `read_entry`
// expects.
const QString COLUMNS_WITH_DESCRIPTION = QStringLiteral(
    "SELECT id, customer_id, occurred_at, kind, amount, due_date, description FROM movements ");

// The customers of one company, asked once per movement: a flag per id where the ids are dense
// (as the table's sequence makes them), a sorted list otherwise.
class Members {
public:
    Members(Connection& connection, qint64 company_id) {
        connection.each_row(QStringLiteral("SELECT id FROM customers WHERE company_id=? ORDER BY id"),
                            {company_id},
                            [&](sqlite3_stmt* row) { ids_.push_back(sqlite3_column_int64(row, 0)); });
        // The limit keeps the flags small whatever the ids are: three customers with a highest id
        // of 900 give 901 flags, while a single id of 5000000 stays in the sorted list. The
        // query's ordering makes `front` and `back` the extremes and allows the binary search.
        if (!ids_.empty() && ids_.front() >= 0 && ids_.back() < qint64(8 * ids_.size() + 1000000)) {
            flags_.assign(static_cast<size_t>(ids_.back()) + 1, false);
            for (qint64 id : ids_) flags_[static_cast<size_t>(id)] = true;
        }
    }

    bool contains(qint64 id) const {
        // An id past the last flag is higher than any customer of this company. Without customers
        // both containers are empty and the search answers false.
        if (!flags_.empty()) return id >= 0 && id < qint64(flags_.size()) && flags_[size_t(id)];
        return std::binary_search(ids_.begin(), ids_.end(), id);
    }

private:
    std::vector<qint64> ids_;
    std::vector<bool> flags_;
};

std::string_view text_view(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                : std::string_view();
}

}  // namespace

// Gives a JSON array such as [4,9] in the order of the items, and [] for none.
QString id_array(const std::vector<Uncovered>& items) {
    QString text = QStringLiteral("[");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += u',';
        text += QString::number(items[i].movement_id);
    }
    return text + u']';
}

Scan scan_company(Connection& connection, qint64 company_id, const DatedDebitVisitor& visit) {
    const Members members(connection, company_id);
    // Reading in table order and sorting in memory avoids the scattered page reads that
    // following the customer index through a large file costs.
    // Room for every movement up front spares the copies of a growing vector; pages that stay
    // unused are never touched, so they take no memory.
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(std::max<qint64>(
        0, connection.scalar(QStringLiteral("SELECT MAX(id) FROM movements")).toLongLong())));
    // The description is fetched only when a visitor will read it.
    const QString sql = visit ? COLUMNS_WITH_DESCRIPTION : COLUMNS;
    connection.each_row(sql + QStringLiteral("NOT INDEXED WHERE deleted_at IS NULL"), {},
                        [&](sqlite3_stmt* row) {
                            // The query covers the movements of all companies, so foreign rows are
                            // dropped before anything else of them is read.
                            if (!members.contains(sqlite3_column_int64(row, 1))) return;
                            entries.push_back(read_entry(row));
                            const Entry& entry = entries.back();
                            // The visitor is called during the read, in table order and before
                            // anything is settled. Its two text views point into SQLite's current
                            // row and are valid only during the call, so a visitor that keeps them
                            // must copy.
                            if (visit && entry.kind == Kind::Debit && entry.dated)
                                visit({entry.id, entry.customer_id, entry.amount,
                                       text_view(row, 5), text_view(row, 6)});
                        });
    std::sort(entries.begin(), entries.end(), Before());
    return settle(entries);
}

// The query's ordering matches `Before` for a single customer, so no sort is needed here.
Scan scan_customer(Connection& connection, qint64 customer_id) {
    std::vector<Entry> entries;
    connection.each_row(COLUMNS + QStringLiteral("WHERE customer_id=? AND deleted_at IS NULL "
                                                 "ORDER BY occurred_at, id"),
                        {customer_id},
                        [&](sqlite3_stmt* row) { entries.push_back(read_entry(row)); });
    return settle(entries);
}

Scan scan_movements(const Records& movements) {
    std::vector<Entry> entries;
    if (movements.empty()) return settle(entries);
    std::array<size_t, 6> at{};
    const char* names[] = {"id", "customer_id", "occurred_at", "kind", "amount", "due_date"};
    // Positions are looked up once, in the first record, so all records must have the same column
    // layout.
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = static_cast<size_t>(movements.front().columns().indexOf(QLatin1String(names[i])));
    entries.reserve(movements.size());
    // Every record passed in counts; unlike the two queries, nothing here leaves out deleted
    // movements.
    for (const Record& movement : movements) entries.push_back(record_entry(movement, at));
    std::stable_sort(entries.begin(), entries.end(), Before());
    return settle(entries);
}

}  // namespace zembra::ledger
