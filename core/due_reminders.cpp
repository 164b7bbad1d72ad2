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

namespace zembra {
namespace {

// The movement, its customer's title and its reminder, in the same columns for the streamed
// comparison and for the one-row reads of the writes.
const QString COLUMNS = QStringLiteral(
    "SELECT r.id AS reminder_id, m.id, m.customer_id, m.kind, m.amount, m.due_date, "
    "m.deleted_at, m.description, m.user_id, c.title AS customer_title, r.expected_amount, "
    "r.title, r.description AS reminder_description, r.event_at, r.notify_at, "
    "r.source_due_date, r.auto_closed, r.done, r.deleted_at AS reminder_deleted_at ");
enum Column {
    REMINDER_ID, MOVEMENT_ID, CUSTOMER_ID, KIND, AMOUNT, DUE_DATE, DELETED_AT, DESCRIPTION,
    USER_ID, CUSTOMER_TITLE, EXPECTED_AMOUNT, TITLE, REMINDER_DESCRIPTION, EVENT_AT, NOTIFY_AT,
    SOURCE_DUE_DATE, AUTO_CLOSED, DONE, REMINDER_DELETED_AT
};

// Every automatic reminder of the company, driven by the reminders' movement index: the
// movements are then looked up in ascending id order, close to the order of the table, instead
// of in the scattered order of the customer index.
const QString COMPANY_SQL =
    COLUMNS + QStringLiteral("FROM reminders r CROSS JOIN movements m ON m.id=r.movement_id "
                             "CROSS JOIN customers c ON c.id=m.customer_id "
                             "WHERE r.movement_id IS NOT NULL AND c.company_id=?");
const QString CUSTOMER_SQL =
    COLUMNS + QStringLiteral("FROM movements m JOIN reminders r ON r.movement_id=m.id "
                             "JOIN customers c ON c.id=m.customer_id "
                             "WHERE m.customer_id=? AND c.company_id=?");
const QString ONE_REMINDER_SQL =
    COLUMNS + QStringLiteral("FROM reminders r JOIN movements m ON m.id=r.movement_id "
                             "JOIN customers c ON c.id=m.customer_id WHERE r.id=?");
const QString ONE_MOVEMENT_SQL = QStringLiteral(
    "SELECT m.id, m.customer_id, m.kind, m.amount, m.due_date, m.deleted_at, m.description, "
    "m.user_id, c.title AS customer_title FROM movements m "
    "JOIN customers c ON c.id=m.customer_id WHERE m.id=? AND c.company_id=?");

// --- the wanted values as text, for the writes ----------------------------------------------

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

// --- the same values as UTF-8 bytes, for the comparison -------------------------------------
// Building texts for every reminder would cost more than reading the rows, so the comparison
// writes the wanted texts into one reused buffer and compares them with the stored bytes.

constexpr std::string_view DEBIT = "Borçlandır";

std::string_view text_of(sqlite3_stmt* row, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                 : std::string_view();
}

bool is_null(sqlite3_stmt* row, int column) {
    return sqlite3_column_type(row, column) == SQLITE_NULL;
}

// As `money` with its default currency.
void append_money(std::string& out, qint64 amount) {
    const quint64 magnitude =
        amount < 0 ? 0 - static_cast<quint64>(amount) : static_cast<quint64>(amount);
    if (amount < 0) out += "\xE2\x88\x92";
    const std::string lira = std::to_string(magnitude / 100);
    for (size_t i = 0; i < lira.size(); ++i) {
        if (i > 0 && (lira.size() - i) % 3 == 0) out += '.';
        out += lira[i];
    }
    const unsigned kurus = static_cast<unsigned>(magnitude % 100);
    out += ',';
    out += static_cast<char>('0' + kurus / 10);
    out += static_cast<char>('0' + kurus % 10);
    out += " TL";
}

bool is_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// As `display_date`: day.month.year for a valid YYYY-MM-DD, the text itself otherwise.
void append_display_date(std::string& out, std::string_view iso) {
    if (iso.size() == 10 && iso[4] == '-' && iso[7] == '-' && is_digits(iso.substr(0, 4)) &&
        is_digits(iso.substr(5, 2)) && is_digits(iso.substr(8, 2))) {
        const int year = std::stoi(std::string(iso.substr(0, 4)));
        const int month = (iso[5] - '0') * 10 + (iso[6] - '0');
        const int day = (iso[8] - '0') * 10 + (iso[9] - '0');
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

class Comparer {
public:
    explicit Comparer(const due_reminders::Plan& plan) : plan_(plan) {}

    // Whether the reminder of this row holds what its movement wants.
    bool in_step(sqlite3_stmt* row) {
        const std::string_view due = text_of(row, DUE_DATE);
        const bool qualifying =
            text_of(row, KIND) == DEBIT && !due.empty() && is_null(row, DELETED_AT);
        const qint64 auto_closed = sqlite3_column_int64(row, AUTO_CLOSED);
        const bool no_expected = is_null(row, EXPECTED_AMOUNT);
        const qint64 expected = sqlite3_column_int64(row, EXPECTED_AMOUNT);
        if (!qualifying) return !no_expected && expected == 0 && auto_closed != 0;

        if (is_null(row, SOURCE_DUE_DATE) || text_of(row, SOURCE_DUE_DATE) != due) return false;
        const qint64 movement_id = sqlite3_column_int64(row, MOVEMENT_ID);
        const qint64 remaining = plan_.remaining_of(movement_id);
        const qint64 closed = remaining == 0 ? 1 : 0;
        if (no_expected || expected != remaining || auto_closed != closed) return false;
        if (closed && sqlite3_column_int64(row, DONE) != 1) return false;

        const std::string_view customer_title = text_of(row, CUSTOMER_TITLE);
        wanted_.assign("Vade \xE2\x80\xA2 ").append(customer_title);
        if (text_of(row, TITLE) != wanted_) return false;
        wanted_.assign(due).append("T09:00:00");
        if (text_of(row, EVENT_AT) != wanted_) return false;

        wanted_.assign("Cari: ").append(customer_title).append("\nTutar: ");
        append_money(wanted_, sqlite3_column_int64(row, AMOUNT));
        wanted_ += "\nKalan: ";
        append_money(wanted_, remaining);
        wanted_ += "\nVade: ";
        append_display_date(wanted_, due);
        wanted_.append("\nA\xC3\xA7\xC4\xB1klama: ").append(text_of(row, DESCRIPTION));
        wanted_.append("\nHareket No: ").append(std::to_string(movement_id));
        return text_of(row, REMINDER_DESCRIPTION) == wanted_;
    }

private:
    const due_reminders::Plan& plan_;
    std::string wanted_;
};

// Holds one read snapshot of the file for the life of the object, without a write lock.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& connection) : connection_(connection) {
        connection_.exec(QStringLiteral("BEGIN DEFERRED"));
    }
    ~ReadSnapshot() {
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

qint64 Plan::remaining_of(qint64 movement_id) const {
    const auto found = std::lower_bound(
        remaining.begin(), remaining.end(), movement_id,
        [](const std::pair<qint64, qint64>& entry, qint64 id) { return entry.first < id; });
    return found != remaining.end() && found->first == movement_id ? found->second : 0;
}

Plan plan(Connection& c, qint64 company_id, std::optional<qint64> customer_id) {
    Plan result;
    const ledger::Scan scan =
        customer_id ? ledger::scan_customer(c, *customer_id) : ledger::scan_company(c, company_id);
    result.remaining.reserve(scan.uncovered.size());
    for (const ledger::Uncovered& debt : scan.uncovered)
        result.remaining.emplace_back(debt.movement_id, debt.remaining);
    std::sort(result.remaining.begin(), result.remaining.end());

    // Movements that have a reminder, and those reminders that are out of step.
    std::vector<qint64> linked;
    Comparer comparer(result);
    const auto visit = [&](sqlite3_stmt* row) {
        const qint64 movement_id = sqlite3_column_int64(row, MOVEMENT_ID);
        linked.push_back(movement_id);
        if (!comparer.in_step(row))
            result.changes.push_back({movement_id, sqlite3_column_int64(row, REMINDER_ID)});
    };
    if (customer_id)
        c.each_row(CUSTOMER_SQL, {*customer_id, company_id}, visit);
    else
        c.each_row(COMPANY_SQL, {company_id}, visit);

    std::sort(linked.begin(), linked.end());
    for (const qint64 movement_id : scan.dated_debits)
        if (!std::binary_search(linked.begin(), linked.end(), movement_id))
            result.changes.push_back({movement_id, std::nullopt});
    std::sort(result.changes.begin(), result.changes.end(),
              [](const Change& a, const Change& b) { return a.movement_id < b.movement_id; });
    return result;
}

bool out_of_step(Connection& c, qint64 company_id) {
    const ReadSnapshot snapshot(c);
    return !plan(c, company_id).changes.empty();
}

}  // namespace due_reminders

void Service::_sync_due_reminders(Connection& c, std::optional<qint64> customer_id) {
    if (!company_id_) return;
    const due_reminders::Plan plan = due_reminders::plan(c, *company_id_, customer_id);
    for (const due_reminders::Change& change : plan.changes) {
        const qint64 remaining = plan.remaining_of(change.movement_id);
        if (!change.reminder_id) {
            const auto row = c.one(ONE_MOVEMENT_SQL, {change.movement_id, *company_id_});
            if (!row) continue;
            const Wanted wanted = wanted_for(*row, remaining);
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
        const auto found = c.one(ONE_REMINDER_SQL, {*change.reminder_id});
        if (!found) continue;
        const Record& row = *found;
        const qint64 reminder_id = *change.reminder_id;
        if (!qualifies(row)) {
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
        const Wanted wanted = wanted_for(row, remaining);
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
