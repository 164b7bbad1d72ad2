/*
 * Keeps one reminder row per dated debit in line with the movement it came from. A read-only pass
 * builds a plan: a ledger scan gives what is still unpaid on each debit, the stored reminders are
 * streamed past it and compared as raw bytes, and each mismatch or missing reminder becomes a
 * change. The sync then rereads each changed row, works out the wanted values as QStrings and
 * writes them with an audit entry. The unpaid amounts must be filled in and sorted before any
 * comparison, and both ways of building the texts must agree byte for byte.
 */
#include "core/due_reminders.h"

#include "core/clock.h"
#include "core/ledger_scan.h"
#include "core/money.h"
#include "core/service.h"

#include <sqlite3.h>

#include <QDate>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zembra {
namespace {

// The reminder's own columns, first in both streamed queries.
const QString REMINDER_COLUMNS = QStringLiteral(
    "SELECT r.id, r.movement_id, r.expected_amount, r.title, r.description, r.event_at, "
    "r.source_due_date, r.auto_closed, r.done ");
// Positions in the SELECT list above, counted from 0; a column added or moved there has to move
// here too.
enum ReminderColumn {
    REMINDER_ID, MOVEMENT_ID, EXPECTED_AMOUNT, TITLE, DESCRIPTION, EVENT_AT, SOURCE_DUE_DATE,
    AUTO_CLOSED, DONE
};
// Then, for one customer, the movement and its customer's title.
enum MovementColumn { KIND = DONE + 1, DUE_DATE, DELETED_AT, AMOUNT, MOVEMENT_DESCRIPTION,
                      // Present only in CUSTOMER_SQL, where numbering goes on at 9; COMPANY_SQL
                      // rows end at DONE.
                      CUSTOMER_TITLE };

// Every automatic reminder of the file in table order; the movements they belong to come from
// the scan of the movements, so no row of another table is looked up for them.
const QString COMPANY_SQL =
    REMINDER_COLUMNS + QStringLiteral("FROM reminders r NOT INDEXED WHERE r.movement_id IS NOT NULL");
// The inner join gives no row for a movement without a reminder, so plan_customer finds those
// through the scan's dated debits instead.
const QString CUSTOMER_SQL =
    REMINDER_COLUMNS + QStringLiteral(", m.kind, m.due_date, m.deleted_at, m.amount, "
                                      "m.description, c.title FROM movements m "
                                      "JOIN reminders r ON r.movement_id=m.id "
                                      "JOIN customers c ON c.id=m.customer_id "
                                      "WHERE m.customer_id=? AND c.company_id=?");
// Null when the movement or its customer is gone, which plan_company takes as not its own.
const QString COMPANY_OF_MOVEMENT_SQL = QStringLiteral(
    "SELECT c.company_id FROM movements m JOIN customers c ON c.id=m.customer_id WHERE m.id=?");
const QString CUSTOMER_TITLES_SQL =
    QStringLiteral("SELECT id, title FROM customers WHERE company_id=?");

// The movement, its customer's title and its reminder, for the one-row reads of the writes.
const QString ONE_REMINDER_SQL = QStringLiteral(
    "SELECT r.id AS reminder_id, m.id, m.customer_id, m.kind, m.amount, m.due_date, "
    "m.deleted_at, m.description, m.user_id, c.title AS customer_title, r.expected_amount, "
    "r.title, r.description AS reminder_description, r.event_at, r.notify_at, "
    "r.source_due_date, r.auto_closed, r.done, r.deleted_at AS reminder_deleted_at "
    "FROM reminders r JOIN movements m ON m.id=r.movement_id "
    "JOIN customers c ON c.id=m.customer_id WHERE r.id=?");
// Uses the same column names as the query above, so wanted_for can read a row of either; here `id`
// is the movement's id in both.
const QString ONE_MOVEMENT_SQL = QStringLiteral(
    "SELECT m.id, m.customer_id, m.kind, m.amount, m.due_date, m.deleted_at, m.description, "
    "m.user_id, c.title AS customer_title FROM movements m "
    "JOIN customers c ON c.id=m.customer_id WHERE m.id=? AND c.company_id=?");

// --- the wanted values as text, for the writes ----------------------------------------------

struct Wanted {
    // Unpaid part of the debit in hundredths, 0 once it is fully covered.
    qint64 expected_amount;
    QString title;
    QString description;
    QString event_at;
    QString source_due_date;
    // 1 when nothing remains; a new reminder stores it as both `done` and `auto_closed`.
    qint64 closed;
};

QString display_date(const QString& iso) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy") : iso;
}

// Any change to these texts must be made in Comparer::in_step as well. If they differ, the plan
// keeps listing reminders that the sync finds unchanged, and out_of_step never settles to false.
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

// Must pick the same movements as the test in plan_customer, which compares against DEBIT in place
// of KINDS[0].
bool qualifies(const Record& row) {
    return row.text(QStringLiteral("kind")) == KINDS[0] &&
           !row.text(QStringLiteral("due_date")).isEmpty() && row.is_null(QStringLiteral("deleted_at"));
}

// --- the same values as UTF-8 bytes, for the comparison -------------------------------------
// Building texts for every reminder would cost more than reading the rows, so the comparison
// writes the wanted texts into one reused buffer and compares them with the stored bytes.

constexpr std::string_view DEBIT = "Borçlandır";

// The view points into SQLite's own memory and is good only until the statement moves on, so it
// must not be kept past the visit of its row. The text is fetched before its length so that the
// count is of the UTF-8 bytes. NULL gives an empty view.
std::string_view text_of(sqlite3_stmt* row, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                 : std::string_view();
}

// Needed beside the integer reads because SQLite gives 0 for NULL, which would pass for a stored
// zero.
bool is_null(sqlite3_stmt* row, int column) {
    return sqlite3_column_type(row, column) == SQLITE_NULL;
}

// As `money` with its default currency.
void append_money(std::string& out, qint64 amount) {
    // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
    const quint64 magnitude =
        amount < 0 ? 0 - static_cast<quint64>(amount) : static_cast<quint64>(amount);
    if (amount < 0) out += "\xE2\x88\x92";
    const std::string lira = std::to_string(magnitude / 100);
    for (size_t i = 0; i < lira.size(); ++i) {
        // A dot goes in wherever the digits left are a multiple of three: 1234567 has 6 left at
        // i=1 and 3 left at i=4, giving 1.234.567.
        if (i > 0 && (lira.size() - i) % 3 == 0) out += '.';
        out += lira[i];
    }
    // Always two digits, so an amount of 123405 ends up as "1.234,05 TL".
    const unsigned kurus = static_cast<unsigned>(magnitude % 100);
    out += ',';
    out += static_cast<char>('0' + kurus / 10);
    out += static_cast<char>('0' + kurus % 10);
    out += " TL";
}

// True for empty text too; the caller has already fixed the length.
bool is_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// As `display_date`: day.month.year for a valid YYYY-MM-DD, the text itself otherwise.
void append_display_date(std::string& out, std::string_view iso) {
    // The length is tested first, which keeps the indexing and the substr calls in range; the
    // digit tests then keep std::stoi from throwing.
    if (iso.size() == 10 && iso[4] == '-' && iso[7] == '-' && is_digits(iso.substr(0, 4)) &&
        is_digits(iso.substr(5, 2)) && is_digits(iso.substr(8, 2))) {
        const int year = std::stoi(std::string(iso.substr(0, 4)));
        const int month = (iso[5] - '0') * 10 + (iso[6] - '0');
        const int day = (iso[8] - '0') * 10 + (iso[9] - '0');
        // A well-formed but impossible date such as 2024-02-30 fails here and falls through to the
        // slower path below.
        if (QDate::isValid(year, month, day)) {
            out.append(iso.substr(8, 2)).append(".").append(iso.substr(5, 2)).append(".");
            out.append(iso.substr(0, 4));
            return;
        }
    }
    // Anything unusual goes the way the writes go, so that both agree.
    out += display_date(QString::fromUtf8(iso.data(), static_cast<qsizetype>(iso.size())))
               .toUtf8()
               .toStdString();
}

// What a qualifying movement gives its reminder.
struct Source {
    qint64 movement_id;
    qint64 amount;
    // The three views are borrowed from the current row or from DatedDebits and must outlive the
    // in_step call.
    std::string_view due_date;
    std::string_view description;
    std::string_view customer_title;
};

// Keeps a reference to the plan, so the plan must outlive it and have its `remaining` sorted
// first. Adding to the plan's changes meanwhile is fine, since only `remaining` is read here.
class Comparer {
public:
    explicit Comparer(const due_reminders::Plan& plan) : plan_(plan) {}

    // Whether a reminder whose movement no longer qualifies is closed as it should be.
    static bool closed_in_step(sqlite3_stmt* row) {
        // `done` is left out on purpose of the rule: the sync sets it only while `auto_closed` is
        // still 0, so a later change to it is not a mismatch.
        return !is_null(row, EXPECTED_AMOUNT) && sqlite3_column_int64(row, EXPECTED_AMOUNT) == 0 &&
               sqlite3_column_int64(row, AUTO_CLOSED) != 0;
    }

    // Whether the reminder of this row holds what its qualifying movement wants.
    bool in_step(sqlite3_stmt* row, const Source& source) {
        // A null source date reads as no text at all, which no due date equals.
        const auto* source_due =
            reinterpret_cast<const char*>(sqlite3_column_text(row, SOURCE_DUE_DATE));
        if (!source_due || text_of(row, SOURCE_DUE_DATE) != source.due_date) return false;
        const qint64 remaining = plan_.remaining_of(source.movement_id);
        const qint64 closed = remaining == 0 ? 1 : 0;
        // The null test comes first because a missing amount would read as 0 and look like a
        // covered debt.
        if (is_null(row, EXPECTED_AMOUNT) || sqlite3_column_int64(row, EXPECTED_AMOUNT) != remaining ||
            sqlite3_column_int64(row, AUTO_CLOSED) != closed)
            return false;
        // While the debt is open, `done` belongs to the user and either value is accepted; once it
        // is covered, the reminder has to be done.
        if (closed && sqlite3_column_int64(row, DONE) != 1) return false;

        // The short texts are compared before the long description is built, so most kinds of
        // mismatch end early. Assigning to the buffer keeps its memory from row to row.
        wanted_.assign("Vade \xE2\x80\xA2 ").append(source.customer_title);
        if (text_of(row, TITLE) != wanted_) return false;
        wanted_.assign(source.due_date).append("T09:00:00");
        if (text_of(row, EVENT_AT) != wanted_) return false;

        // Same lines in the same order as wanted_for, joined by newlines with none at the end.
        wanted_.assign("Cari: ").append(source.customer_title).append("\nTutar: ");
        append_money(wanted_, source.amount);
        wanted_ += "\nKalan: ";
        append_money(wanted_, remaining);
        wanted_ += "\nVade: ";
        append_display_date(wanted_, source.due_date);
        wanted_.append("\nA\xC3\xA7\xC4\xB1klama: ").append(source.description);
        wanted_.append("\nHareket No: ").append(std::to_string(source.movement_id));
        return text_of(row, DESCRIPTION) == wanted_;
    }

private:
    const due_reminders::Plan& plan_;
    std::string wanted_;
};

// A dated debit of the company as the scan gave it, kept for the comparison with its reminder;
// its due date and description follow each other in one shared buffer.
struct Dated {
    qint64 id;
    // Borrowed from the title map in plan_company, which must outlive the entries.
    const std::string* customer_title;
    qint64 amount;
    // Where the due date starts in the shared buffer; the description starts `due_bytes` later.
    // With offset 40 and a 10-byte date, the description begins at 50. Offsets stay right when the
    // buffer grows and moves, where views would not.
    quint32 offset;
    quint32 description_bytes;
    quint16 due_bytes;
    // Set once a reminder for this movement has been seen; entries still false after the stream
    // get a new reminder.
    bool linked;
};

// Used in three steps: add every debit in ascending id order, call index once, then look entries
// up. Adding afterwards would leave the table stale and could invalidate pointers and views
// already given out.
class DatedDebits {
public:
    void add(const ledger::DatedDebit& debit, const std::string* customer_title) {
        // The offset is the buffer's size before this entry's texts are appended, so the entry has
        // to be recorded first.
        entries_.push_back({debit.id, customer_title, debit.amount,
                            static_cast<quint32>(texts_.size()),
                            static_cast<quint32>(debit.description.size()),
                            static_cast<quint16>(std::min<size_t>(debit.due_date.size(), 0xFFFF)),
                            false});
        // Appends exactly the capped length stored above, otherwise the description would be cut
        // from the wrong place.
        texts_.append(debit.due_date.substr(0, entries_.back().due_bytes)).append(debit.description);
    }

    // Reminders come in the order they were made, not necessarily that of their movements: a
    // table of entry positions by movement id makes each look-up one step where the ids are
    // dense, as the table's sequence makes them.
    void index() {
        if (entries_.empty()) return;
        const qint64 first = entries_.front().id, last = entries_.back().id;
        // Bounds the table's memory when ids are spread out. With 1,000 entries the span must stay
        // below 1,008,000; beyond that the table stays empty and find uses binary search.
        if (last - first >= qint64(8 * entries_.size() + 1000000)) return;
        first_id_ = first;
        // One slot per id in the span, gaps included: ids 5, 7 and 8 give the positions 0, NONE,
        // 1, 2.
        slots_.assign(static_cast<size_t>(last - first + 1), NONE);
        for (size_t i = 0; i < entries_.size(); ++i)
            slots_[static_cast<size_t>(entries_[i].id - first)] = static_cast<quint32>(i);
    }

    // The entry of a movement id, or null; entries come in ascending id order.
    Dated* find(qint64 movement_id) {
        if (!slots_.empty()) {
            const qint64 slot = movement_id - first_id_;
            // Reminders of other companies or of old movements can have ids outside the span, so
            // both ends are checked before the slot is read.
            if (slot < 0 || slot >= qint64(slots_.size()) || slots_[size_t(slot)] == NONE)
                return nullptr;
            return &entries_[slots_[size_t(slot)]];
        }
        // Reached when index built no table, either for lack of entries or because of the id span.
        const auto found = std::lower_bound(
            entries_.begin(), entries_.end(), movement_id,
            [](const Dated& entry, qint64 id) { return entry.id < id; });
        return found != entries_.end() && found->id == movement_id ? &*found : nullptr;
    }
    std::string_view due_date(const Dated& entry) const {
        return std::string_view(texts_).substr(entry.offset, entry.due_bytes);
    }
    std::string_view description(const Dated& entry) const {
        return std::string_view(texts_).substr(entry.offset + entry.due_bytes,
                                               entry.description_bytes);
    }
    const std::vector<Dated>& entries() const { return entries_; }

private:
    static constexpr quint32 NONE = 0xFFFFFFFF;
    std::vector<Dated> entries_;
    std::string texts_;
    std::vector<quint32> slots_;
    qint64 first_id_ = 0;
};

// Holds one read snapshot of the file for the life of the object, without a write lock.
class ReadSnapshot {
public:
    // A deferred BEGIN takes no lock until the first read. SQLite refuses a BEGIN inside an open
    // transaction, so this cannot be used within one.
    explicit ReadSnapshot(Connection& connection) : connection_(connection) {
        connection_.exec(QStringLiteral("BEGIN DEFERRED"));
    }
    ~ReadSnapshot() {
        // SQLite may already have ended the transaction itself after an error, in which case there
        // is nothing to commit. The raw call is used because it returns a code instead of throwing
        // from a destructor.
        if (!sqlite3_get_autocommit(connection_.handle()))
            sqlite3_exec(connection_.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Connection& connection_;
};

}  // namespace

namespace due_reminders {

// A movement missing from the list is one the scan did not report as uncovered, so it counts as
// fully paid and gives 0. The binary search relies on the sort in set_remaining.
qint64 Plan::remaining_of(qint64 movement_id) const {
    const auto found = std::lower_bound(
        remaining.begin(), remaining.end(), movement_id,
        [](const std::pair<qint64, qint64>& entry, qint64 id) { return entry.first < id; });
    return found != remaining.end() && found->first == movement_id ? found->second : 0;
}

namespace {

void set_remaining(Plan& plan, const ledger::Scan& scan) {
    plan.remaining.reserve(scan.uncovered.size());
    for (const ledger::Uncovered& debt : scan.uncovered)
        plan.remaining.emplace_back(debt.movement_id, debt.remaining);
    // Pairs sort by their first member, the movement id, which is the key remaining_of searches
    // by.
    std::sort(plan.remaining.begin(), plan.remaining.end());
}

void sort_changes(Plan& plan) {
    // Makes the order of writes follow the movement ids, whatever order the reminders were stored
    // or checked in.
    std::sort(plan.changes.begin(), plan.changes.end(),
              [](const Change& a, const Change& b) { return a.movement_id < b.movement_id; });
}

Plan plan_customer(Connection& c, qint64 company_id, qint64 customer_id) {
    Plan result;
    const ledger::Scan scan = ledger::scan_customer(c, customer_id);
    set_remaining(result, scan);
    // Collects the movement of every reminder row seen, qualifying or not, so that the step after
    // the stream does not ask for a second reminder.
    std::vector<qint64> linked;
    Comparer comparer(result);
    c.each_row(CUSTOMER_SQL, {customer_id, company_id}, [&](sqlite3_stmt* row) {
        const qint64 movement_id = sqlite3_column_int64(row, MOVEMENT_ID);
        linked.push_back(movement_id);
        const std::string_view due = text_of(row, DUE_DATE);
        const bool qualifying =
            text_of(row, KIND) == DEBIT && !due.empty() && is_null(row, DELETED_AT);
        // A movement that is no debit, has no due date or is deleted wants its reminder closed;
        // its texts are then not compared.
        const bool in_step =
            qualifying ? comparer.in_step(row, {movement_id, sqlite3_column_int64(row, AMOUNT), due,
                                                text_of(row, MOVEMENT_DESCRIPTION),
                                                text_of(row, CUSTOMER_TITLE)})
                       : Comparer::closed_in_step(row);
        if (!in_step) result.changes.push_back({movement_id, sqlite3_column_int64(row, REMINDER_ID)});
    });
    // Sorted for the binary search below; a dated debit not found here gets a change without a
    // reminder id, which the sync reads as an insert.
    std::sort(linked.begin(), linked.end());
    for (const qint64 movement_id : scan.dated_debits)
        if (!std::binary_search(linked.begin(), linked.end(), movement_id))
            result.changes.push_back({movement_id, std::nullopt});
    sort_changes(result);
    return result;
}

Plan plan_company(Connection& c, qint64 company_id) {
    Plan result;
    // The scan hands over the dated debits in ascending id order, so they need no sorting.
    // The map's nodes stay in place, so the entries can point at the titles.
    std::unordered_map<qint64, std::string> titles;
    // Has to run before the scan, whose callback takes the addresses of these titles.
    c.each_row(CUSTOMER_TITLES_SQL, {company_id}, [&](sqlite3_stmt* row) {
        titles.emplace(sqlite3_column_int64(row, 0), std::string(text_of(row, 1)));
    });
    DatedDebits dated;
    const ledger::Scan scan =
        ledger::scan_company(c, company_id, [&](const ledger::DatedDebit& debit) {
            // operator[] adds an empty title for a customer not in the map, so the pointer is
            // never null.
            dated.add(debit, &titles[debit.customer_id]);
        });
    dated.index();
    set_remaining(result, scan);

    // Reminders of movements the scan did not hand over: their movement no longer qualifies,
    // or belongs to another company, which only a look at it tells.
    std::vector<std::pair<qint64, qint64>> unsure;
    Comparer comparer(result);
    // Streams reminders of all companies, since the query has no company filter; the look-up in
    // `dated` sorts out which ones matter.
    c.each_row(COMPANY_SQL, {}, [&](sqlite3_stmt* row) {
        const qint64 movement_id = sqlite3_column_int64(row, MOVEMENT_ID);
        const qint64 reminder_id = sqlite3_column_int64(row, REMINDER_ID);
        Dated* found = dated.find(movement_id);
        if (!found) {
            // One that is already closed needs no change whichever company it belongs to, which
            // spares the extra query for it.
            if (!Comparer::closed_in_step(row)) unsure.emplace_back(movement_id, reminder_id);
            return;
        }
        // Marked before the comparison, so a reminder that differs is updated and not also created
        // anew.
        found->linked = true;
        if (!comparer.in_step(row, {movement_id, found->amount, dated.due_date(*found),
                                    dated.description(*found), *found->customer_title}))
            result.changes.push_back({movement_id, reminder_id});
    });
    // Done after the stream has ended, so that no other statement runs in the middle of it.
    for (const auto& [movement_id, reminder_id] : unsure) {
        const QVariant company = c.scalar(COMPANY_OF_MOVEMENT_SQL, {movement_id});
        if (!company.isNull() && company.toLongLong() == company_id)
            result.changes.push_back({movement_id, reminder_id});
    }
    for (const Dated& entry : dated.entries())
        if (!entry.linked) result.changes.push_back({entry.id, std::nullopt});
    sort_changes(result);
    return result;
}

}  // namespace

// With a customer only that customer's movements and reminders are checked, without one the whole
// company's.
Plan plan(Connection& c, qint64 company_id, std::optional<qint64> customer_id) {
    return customer_id ? plan_customer(c, company_id, *customer_id) : plan_company(c, company_id);
}

bool out_of_step(Connection& c, qint64 company_id) {
    // The plan takes several queries; a write from another connection between them could otherwise
    // show up as a mismatch that does not exist.
    const ReadSnapshot snapshot(c);
    return !plan(c, company_id).changes.empty();
}

}  // namespace due_reminders

// Starts no transaction itself, so keeping the plan and its writes together is up to the caller.
// Does nothing when no company is set.
void Service::_sync_due_reminders(Connection& c, std::optional<qint64> customer_id) {
    if (!company_id_) return;
    const due_reminders::Plan plan = due_reminders::plan(c, *company_id_, customer_id);
    for (const due_reminders::Change& change : plan.changes) {
        const qint64 remaining = plan.remaining_of(change.movement_id);
        if (!change.reminder_id) {
            // Reads the movement again because the plan holds only ids and amounts; no row means
            // there is nothing to attach a reminder to.
            const auto row = c.one(ONE_MOVEMENT_SQL, {change.movement_id, *company_id_});
            if (!row) continue;
            const Wanted wanted = wanted_for(*row, remaining);
            // The first notification is set to the event time, 09:00 on the due date. A debit that
            // is already covered gets its reminder too, but created as done and closed.
            const qint64 id = c.insert(
                QStringLiteral("INSERT INTO reminders(customer_id, title, description, event_at, "
                               "notify_at, user_id, created_at, movement_id, source_due_date, done, "
                               "auto_closed, expected_amount) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {(*row)[QStringLiteral("customer_id")], wanted.title, wanted.description,
                 wanted.event_at, wanted.event_at, (*row)[QStringLiteral("user_id")], now(),
                 change.movement_id, wanted.source_due_date, wanted.closed, wanted.closed,
                 wanted.expected_amount});
            audit(c, QStringLiteral("Otomatik vade hatırlatması oluşturuldu"),
                  QStringLiteral("reminders"), id, Json::object({{"movement_id", change.movement_id}}));
            continue;
        }
        // This query has no company filter; it relies on the plan listing only reminders of the
        // current company.
        const auto found = c.one(ONE_REMINDER_SQL, {*change.reminder_id});
        if (!found) continue;
        const Record& row = *found;
        const qint64 reminder_id = *change.reminder_id;
        if (!qualifies(row)) {
            // Written apart from the closing below, so correcting the amount of a reminder that is
            // already closed adds no audit entry.
            if (row.is_null(QStringLiteral("expected_amount")) ||
                row.integer(QStringLiteral("expected_amount")) != 0)
                c.exec(QStringLiteral("UPDATE reminders SET expected_amount=0 WHERE id=?"), {reminder_id});
            // Closes and audits just once; later runs find `auto_closed` set and leave `done` as
            // it is.
            if (row.integer(QStringLiteral("auto_closed")) == 0) {
                c.exec(QStringLiteral("UPDATE reminders SET done=1, auto_closed=1 WHERE id=?"),
                       {reminder_id});
                audit(c, QStringLiteral("Vade hatırlatması pasifleştirildi"),
                      QStringLiteral("reminders"), reminder_id);
            }
            continue;
        }
        const Wanted wanted = wanted_for(row, remaining);
        // A new due date makes it count as a fresh reminder: the notification moves to the new
        // date, and a deleted reminder comes back. Otherwise the stored notification time and
        // deletion are kept.
        const bool due_changed = row.text(QStringLiteral("source_due_date")) != wanted.source_due_date;
        const QVariant notify_at = due_changed ? QVariant(wanted.event_at) : row[QStringLiteral("notify_at")];
        const QVariant deleted_at = due_changed ? QVariant() : row[QStringLiteral("reminder_deleted_at")];
        // A covered debt is always done. A reminder closed automatically opens again when its debt
        // does: with `auto_closed` 1 and 2500 now remaining, `done` becomes 0. One the user
        // ticked, with `auto_closed` 0 and the same due date, stays at 1.
        const qint64 done = wanted.closed ? 1
                            : (due_changed || row.integer(QStringLiteral("auto_closed")) != 0)
                                ? 0
                                : row.integer(QStringLiteral("done"));
        // `notify_at` and `deleted_at` need no test of their own, as they change only together
        // with the due date.
        const bool same =
            !row.is_null(QStringLiteral("expected_amount")) &&
            row.integer(QStringLiteral("expected_amount")) == wanted.expected_amount &&
            row.text(QStringLiteral("title")) == wanted.title &&
            row.text(QStringLiteral("reminder_description")) == wanted.description &&
            row.text(QStringLiteral("event_at")) == wanted.event_at && !due_changed &&
            row.integer(QStringLiteral("auto_closed")) == wanted.closed &&
            row.integer(QStringLiteral("done")) == done;
        // Leaves without a write, so the audit log gets no entry for an update that changes
        // nothing.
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
