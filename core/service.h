#pragma once

#include "core/aging.h"
#include "core/chart_figures.h"
#include "core/data_stamp.h"
#include "core/database.h"
#include "core/json.h"
#include "core/quick_search.h"
#include "core/record.h"
#include "core/recovery.h"
#include "core/report_rows.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace zembra {

inline const QStringList KINDS = {QStringLiteral("Borçlandır"), QStringLiteral("Alacaklandır"),
                                  QStringLiteral("Tahsilat"), QStringLiteral("Ödeme")};
inline const QStringList POSITIVE = {QStringLiteral("Borçlandır"), QStringLiteral("Ödeme")};
inline const QStringList CUSTOMER_FIELDS = {
    QStringLiteral("title"),       QStringLiteral("contact"),      QStringLiteral("phone"),
    QStringLiteral("phone2"),      QStringLiteral("email"),        QStringLiteral("address"),
    QStringLiteral("city"),        QStringLiteral("district"),     QStringLiteral("tax_office"),
    QStringLiteral("tax_number"),  QStringLiteral("credit_limit"), QStringLiteral("note"),
    QStringLiteral("blacklisted"), QStringLiteral("active")};
inline const QStringList COMPANY_SETTING_KEYS = {QStringLiteral("company"),
                                                 QStringLiteral("address"), QStringLiteral("phone"),
                                                 QStringLiteral("email"), QStringLiteral("tax")};

// --- accounts and recovery ---
// Refusal of a recovery-code reset once the technical-service mode has revoked the code.
inline const QString TECH_SERVICE_REVOKED_MESSAGE = QStringLiteral(
    "Teknik servis PIN kurtarma işlemini etkinleştirdiğiniz için önceki kurtarma kodunuz artık "
    "geçersizdir.\n\nPIN'inizi hatırlıyorsanız normal giriş yapabilirsiniz.\nPIN'inizi "
    "hatırlamıyorsanız KORVA Teknik Servis ile iletişime geçin.");

using Settings = QMap<QString, QString>;
// Card fields of a customer by name; missing ones take their defaults.
using CustomerFields = QVariantMap;
// One total per movement kind and "balance".
using CustomerTotals = QMap<QString, qint64>;

// A customer as a choice names it.
struct CustomerChoice {
    qint64 id = 0;
    QString title;
    QString code;
};

struct DeletePreview {
    Record customer;
    qint64 movements = 0;
    qint64 reminders = 0;
    qint64 tracking = 0;
    qint64 balance = 0;
};
using SettingValues = std::vector<std::pair<QString, QString>>;

// --- reminders, reports and demo ---
// The overview figures of the active company; amounts in kuruş.
struct Dashboard {
    qint64 receivable = 0;  // positive balances of active customers not blacklisted
    qint64 payable = 0;     // negative balances of all customers, as a positive sum
    qint64 today = 0;       // to be collected today, see ledger::to_collect_today
    qint64 overdue = 0;     // remaining amounts of collection items due before today
    qint64 reminders = 0;   // open reminders to notify within the next seven days or earlier
    qint64 customers = 0;
};
// Customers that are blacklisted or inactive, and what they owe.
struct BlacklistSummary {
    qint64 count = 0;
    qint64 receivable = 0;
};
// The account statement of one customer for a date range, with its opening balance ("devir").
struct Statement {
    Record customer;
    QString start;
    QString end;
    qint64 opening = 0;
    Records rows;  // movement columns, username, debit, credit and the running balance
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance = 0;  // opening + debit - credit
};
// The general turnover and collection report of the active company for a date range.
struct CompanyReport {
    bool general = true;
    QString start;
    QString end;
    QString kind_filter;
    // Detail rows of the kind filter; the rows themselves are read by `each_report_row`.
    qint64 row_count = 0;
    CustomerTotals totals;  // one total per kind over every movement of the period
    qint64 net = 0;
    std::vector<std::pair<QString, qint64>> summary;
};

struct Overview;
namespace ledger {
struct CollectionList;
}

// One customer's open amounts by lateness, for the aging sheet of the general report.
struct AgingLine {
    QString code;
    QString title;
    ledger::Aging groups;
};

// Inserts one audit row in the caller's transaction. A detail that is text is stored as it
// stands; any other detail as JSON text.
void _audit_row(Connection& connection, std::optional<qint64> user_id, const QString& action,
                const QString& entity, std::optional<qint64> entity_id = std::nullopt,
                const Json& detail = Json(QString()));

// The domain core: every window changes business data through it. It holds the open data
// file, the signed-in user and the active company.
class Service {
  public:
    explicit Service(Database& db);

    Database& db() { return db_; }
    const std::optional<Record>& user() const { return user_; }
    std::optional<qint64> company_id() const { return company_id_; }

    // Makes the user of this id the signed-in user, after the caller has checked the
    // credentials; `sign_out` forgets it.
    void _sign_in(qint64 user_id);
    void sign_out() { user_.reset(); }

    // --- guards ---
    Record require_user(bool allow_password_change = false);
    void admin();

    // --- audit trail ---
    // Audit row attributed to the signed-in user, if any.
    void audit(Connection& connection, const QString& action, const QString& entity,
               std::optional<qint64> entity_id = std::nullopt,
               const Json& detail = Json(QString()));

    // --- settings ---
    Settings settings();
    void save_settings(const SettingValues& values);

    // --- companies ---
    Records companies(bool include_inactive = true);
    qint64 save_company(const QString& name, const QString& description = QString(),
                        std::optional<qint64> id = std::nullopt, bool active = true);
    Record set_active_company(qint64 id);

    // --- ledger: customers and movements ---
    Record customer(qint64 customer_id);
    qint64 save_customer(const CustomerFields& fields,
                         std::optional<qint64> customer_id = std::nullopt);
    DeletePreview customer_delete_preview(qint64 customer_id);
    void delete_customer(qint64 customer_id);
    Records movements(qint64 customer_id);
    qint64 balance(qint64 customer_id);
    CustomerTotals customer_totals(qint64 customer_id);
    qint64 save_movement(qint64 customer_id, const QString& kind, qint64 amount,
                         const QString& occurred_at, const QString& description = QString(),
                         const std::optional<QString>& due_date = std::nullopt,
                         std::optional<qint64> movement_id = std::nullopt,
                         bool allow_limit = false);
    void delete_movement(qint64 movement_id, const QString& reason);
    Records customers(const QString& search = QString(),
                      const QString& filter = QStringLiteral("Tümü"));
    // The customers of the active company in the order of the customer list, without the
    // balances that make the full list take seconds on a large file.
    std::vector<CustomerChoice> customer_choices();
    // The cards of the active company made ready for the quick search, read from the customers
    // alone, never the movements.
    CustomerIndex customer_index();
    // One quick search over a fresh index (see `CustomerIndex::find`).
    CustomerHits find_customers(const QString& search, int limit);

    // --- ledger: collection tracking ---
    Records collections(bool include_done = false, bool include_reminders = false);
    void collection_action(qint64 item_id, const QString& action, const QString& value = QString());
    Records collection_notes(qint64 item_id);
    void apply_reminder_collection(qint64 reminder_id, qint64 collected);
    // The collection items as the collections page asks for them (follow-ups closed or not,
    // payment plans included) with the open amounts by lateness from the same scan.
    ledger::CollectionList collection_list();
    // The open amounts by lateness of every customer of the active company, and of one.
    ledger::AgingResult aging();
    ledger::Aging customer_aging(qint64 customer_id);
    // The same from the customer's movements as `movements` gave them, without reading the
    // movements again.
    ledger::Aging customer_aging(qint64 customer_id, const Records& movements);
    // The customers of the active company with open amounts, by code.
    std::vector<AgingLine> aging_lines();
    // Every computation above checks its customers; a computation made elsewhere (on another
    // thread's connection) reports its outcome here.
    void record_aging(const ledger::AgingResult& result) { aging_check_.take(result); }
    const ledger::AgingCheck& aging_check() const { return aging_check_; }
    // Brings the automatic due-date reminders of the active company, or of one customer, in
    // line with the movements, inside the caller's transaction.
    void _sync_due_reminders(Connection& connection,
                             std::optional<qint64> customer_id = std::nullopt);

    // --- accounts and recovery ---
    // Creates the first administrator while no user exists and gives its recovery code; does
    // not sign in.
    QString setup(const QString& username, const QString& pin);
    Record login(const QString& username, const QString& secret);
    void change_password(const QString& old_secret, const QString& new_pin);
    void save_user(const QString& username, const QString& pin,
                   const QString& role = QStringLiteral("user"),
                   std::optional<qint64> user_id = std::nullopt, bool active = true);
    QString issue_recovery_code();
    Record reset_pin_with_recovery_code(const QString& username, const QString& code,
                                        const QString& new_pin);
    Record activate_tech_service_recovery(const QString& username);
    QString create_tech_service_challenge(const QString& username);
    // The user's record and the new recovery code.
    std::pair<Record, QString> reset_pin_with_tech_service(const QString& username,
                                                           const QString& response,
                                                           const QString& new_pin);
    // Responses are checked against the build's key unless another one (32 raw bytes) is set
    // here, as tests do with a key pair of their own.
    void set_tech_service_public_key(const QByteArray& key) { tech_service_key_ = key; }

    // --- reminders, reports and demo ---
    // Without an expected amount the customer's balance, when positive, is expected.
    qint64 save_reminder(qint64 customer_id, const QString& title, const QString& description,
                         const QString& event_at, const QString& notify_at,
                         const QString& priority = QStringLiteral("Normal"),
                         std::optional<qint64> reminder_id = std::nullopt,
                         std::optional<qint64> expected_amount = std::nullopt,
                         bool is_collection = false);
    Records reminders(bool include_done = false);
    void delete_reminder(qint64 reminder_id);
    // A new notify time snoozes and so reopens; `done` completes or reopens.
    void reminder_action(qint64 reminder_id, const std::optional<QString>& notify_at = std::nullopt,
                         std::optional<bool> done = std::nullopt);
    Dashboard dashboard();
    BlacklistSummary blacklist_summary();
    Statement statement(qint64 customer_id, const QString& start, const QString& end);
    CompanyReport company_report(const QString& start, const QString& end,
                                 const QString& kind_filter = QStringLiteral("Tümü"));
    // The detail rows of the report's period and kind filter, oldest first (time, then id),
    // read as they are visited from one statement, so that the rows given are one view of the
    // file even while another connection writes.
    void each_report_row(const CompanyReport& report, const RowVisitor& visit);
    // The same rows as a source that reads them again on every call.
    RowSource report_rows(const CompanyReport& report);
    // Sales on account and collections of the active company per month of the period, the
    // months without either left out; the same movements as `company_report` over those days.
    std::vector<MonthVolume> monthly_volume(const QString& start, const QString& end);
    void seed_demo();
    void clear_demo();

    // --- overview and collecting against an item ---
    // The overview figures, the blacklist summary and every attention row, the most urgent
    // first, from one pass over the movements (see core/overview.h).
    Overview overview();
    // The amount a collection must bring to settle this collection item: credits pay the
    // customer's oldest debts first, so every older debt still open has to be paid with it.
    qint64 amount_to_clear(qint64 item_id);

    // --- reminders page and due notice ---
    // The filters of the reminders page, in the order of its combo.
    enum class ReminderFilter { Pending, Due, Upcoming, Done, All };
    // What is due at one moment: open reminders whose notify time has come (id, title,
    // notify_at, movement_id, customer_id, expected_amount, customer_title), open collection items
    // whose effective due date has come and whose debit has no linked reminder, and the next notify
    // time still ahead (empty when none), after which the answer can change without any write.
    struct DueItems {
        Records reminders;
        Records collections;
        QString next_notify_at;
        // What is open behind them, each debt counted once: the customer's balance (when
        // positive) for a customer with a manual reminder among them, else what is left of each
        // debit an automatic reminder or a collection stands for. Absent when not known.
        std::optional<qint64> open_total;
    };

    // Every reminder of the filter at `current_time` (rows as `reminders` gives them, with the
    // customer's title and phone), nearest to that moment first: open ones whose time has come
    // the latest first, then those still ahead the nearest first, then completed ones the
    // latest first. Each part is read in that order from the notify-time index.
    Records reminder_list(ReminderFilter filter, const QString& current_time);
    DueItems due_items(const QString& current_time);
    // The first moment after `current_time` at which an open reminder falls due or comes within
    // seven days; empty when none will. Until then the reminders page shows the same lines.
    QString next_reminder_change(const QString& current_time);
    // The live movement of the active company behind an automatic reminder, if it still exists.
    std::optional<Record> live_movement(qint64 movement_id);
    // Changes when this connection or another process has written to the file.
    DataStamp data_stamp();

    // --- recovery checks before the safety copy ---
    // Refuse exactly as the reset or the technical-service mode would, without changing
    // anything, so that the dialogs write their safety copy only for an attempt that can work.
    void check_recovery_code(const QString& username, const QString& code);
    void check_recovery_user(const QString& username);

  private:
    struct CachedImage {
        QString encoded;
        QString path;
    };

    std::optional<qint64> resolve_active_company();
    QString image_file(const QString& key, const QString& encoded);
    QString data_folder() const;
    ledger::Aging customer_aging_of(qint64 customer_id, const ledger::Scan& scan);
    void move_reminder(Connection& connection, bool plan, qint64 id, const QString& day);

    Database& db_;
    std::optional<Record> user_;
    std::optional<qint64> company_id_;
    QMap<QString, CachedImage> image_cache_;
    ledger::AgingCheck aging_check_;

    // --- accounts and recovery ---
    // The active user of that name, found as at sign-in: trimmed, ASCII case ignored.
    std::optional<Record> active_user_named(const QString& username);
    QByteArray tech_service_key_ = recovery::tech_service_public_key();
};

}  // namespace zembra
