/*
 * Writes a reviewed import plan into the database in one transaction. The plan is computed again
 * from the source and must have the same digest as the reviewed one, so what gets written is what
 * was agreed to. A safety backup comes first, then the matching, then the customers and their
 * movements, and last a comparison of the ledger totals before and after. The resulting report
 * goes both to the caller and, as JSON, into the audit entry.
 */
#include "import/commit.h"

#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/clock.h"
#include "core/data_stamp.h"
#include "core/error.h"
#include "core/service.h"

namespace zembra::importer {
namespace {

// First is the sum of the debit kinds, second that of the credit kinds; deleted movements do not
// count. An aggregate without GROUP BY returns one row even for an empty table, so the row can be
// dereferenced, and COALESCE turns its NULL sums into 0.
Totals totals(Connection& c) {
    const std::optional<Record> row = c.one(QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount END), 0) AS d, "
        "COALESCE(SUM(CASE WHEN kind IN ('Alacaklandır','Tahsilat') THEN amount END), 0) AS c "
        "FROM movements WHERE deleted_at IS NULL"));
    return {row->integer(QStringLiteral("d")), row->integer(QStringLiteral("c"))};
}

Json pair_json(const Totals& pair) {
    return Json::array({Json(pair.first), Json(pair.second)});
}

// "IMP-" and the largest customer id of the file plus one, raised while any customer of the
// file has that code.
QString import_code(Connection& c) {
    // With 41 as the largest id the first try is IMP-000042, and if that is taken, IMP-000043. The
    // lambda holds the number by reference and so sees each increment. A null scalar means that no
    // customer has the code.
    qint64 number =
        c.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customers")).toLongLong();
    auto code = [&] { return QStringLiteral("IMP-%1").arg(number, 6, 10, QChar(u'0')); };
    while (!c.scalar(QStringLiteral("SELECT 1 FROM customers WHERE code=?"), {code()}).isNull())
        ++number;
    return code();
}

// Inserts the plan's rows over the caller's connection. The customers have to be written before
// the movements, which look up the new ids. Connection, plan and progress are held by reference
// and must outlive the writer.
class Writer {
  public:
    Writer(Connection& c, const Plan& plan, qint64 company_id, qint64 user_id,
           const Progress& progress)
        : c_(c),
          plan_(plan),
          company_id_(company_id),
          user_id_(user_id),
          progress_(progress),
          total_(static_cast<qint64>(plan.customers.size() + plan.movements.size())) {}

    void customers() {
        const QString created = now();
        new_ids_.reserve(plan_.customers.size());
        for (const PlannedCustomer& customer : plan_.customers) {
            const CustomerValues& v = customer.values;
            // Computed anew for each customer without a code, so it sees the rows inserted just
            // before and does not hand out the same code twice.
            const QString code = v.code.isEmpty() ? import_code(c_) : v.code;
            // Ids are stored in plan order; the position in this list is what the movements refer
            // to.
            new_ids_.push_back(c_.insert(
                QStringLiteral("INSERT INTO customers(code, title, contact, phone, phone2, email, "
                               "address, city, district, tax_office, tax_number, note, active, "
                               "company_id, created_at) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {code, v.title, v.contact, v.phone, v.phone2, v.email, v.address, v.city,
                 v.district, v.tax_office, v.tax_number, v.note, v.active, company_id_, created}));
            step();
        }
    }

    void movements() {
        const QString created = now();
        for (const PlannedMovement& movement : plan_.movements) {
            const MovementValues& v = movement.values;
            // A negative id points to a customer of this plan, counted from one: -1 is index 0 and
            // -3 is index 2. Other values are taken as ids of existing customers. A reference
            // beyond the list makes at() throw instead of attaching the movement to a wrong
            // customer.
            const qint64 customer_id =
                movement.customer_id < 0
                    ? new_ids_.at(static_cast<size_t>(-movement.customer_id - 1))
                    : movement.customer_id;
            c_.exec(QStringLiteral("INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                                   "description, due_date, user_id, created_at) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                    {customer_id, v.occurred_at, v.kind, v.amount, v.description,
                     v.due_date ? QVariant(*v.due_date) : QVariant(), user_id_, created});
            step();
        }
    }

  private:
    void step() {
        ++done_;
        // For 2500 rows the callback runs at 1000, 2000 and 2500. Customers and movements share
        // one count, and an empty callback is skipped.
        if (progress_ && (done_ % 1000 == 0 || done_ == total_)) progress_(done_, total_);
    }

    Connection& c_;
    const Plan& plan_;
    qint64 company_id_;
    qint64 user_id_;
    const Progress& progress_;
    qint64 total_;
    qint64 done_ = 0;
    std::vector<qint64> new_ids_;
};

}  // namespace

Json ImportReport::json() const {
    Json::Object object;
    for (const auto& [key, value] : summary.entries()) object.emplace_back(key, Json(value));
    object.emplace_back(QStringLiteral("kaynak"), kaynak);
    object.emplace_back(QStringLiteral("sha256"), sha256);
    object.emplace_back(QStringLiteral("yedek"), yedek);
    object.emplace_back(QStringLiteral("hata"), Json(0));
    object.emplace_back(QStringLiteral("hedef_once"), pair_json(hedef_once));
    object.emplace_back(QStringLiteral("hedef_sonra"), pair_json(hedef_sonra));
    Json::Array issues;
    std::vector<std::pair<QString, qint64>> reasons;
    // The list of issues is cut at AUDIT_ISSUES to bound the size of the entry, but the loop goes
    // on, so the counts per reason and the total cover the issues that were cut as well.
    for (const Issue& issue : atlananlar) {
        if (static_cast<qsizetype>(issues.size()) < AUDIT_ISSUES)
            issues.push_back(issue_json(issue));
        // A linear search keeps the reasons in the order in which they first appear.
        auto reason = std::find_if(reasons.begin(), reasons.end(),
                                   [&](const auto& entry) { return entry.first == issue.neden; });
        if (reason == reasons.end())
            reasons.emplace_back(issue.neden, 1);
        else
            ++reason->second;
    }
    object.emplace_back(QStringLiteral("atlananlar"), Json(std::move(issues)));
    Json::Array ignored;
    for (const QString& name : atlanan_tablolar) ignored.emplace_back(name);
    object.emplace_back(QStringLiteral("atlanan_tablolar"), Json(std::move(ignored)));
    object.emplace_back(QStringLiteral("atlanan_kayit_sayisi"),
                        Json(static_cast<qint64>(atlananlar.size())));
    Json::Object counts;
    for (const auto& [reason, count] : reasons) counts.emplace_back(reason, Json(count));
    object.emplace_back(QStringLiteral("atlanan_nedenleri"), Json(std::move(counts)));
    return Json(std::move(object));
}

ImportReport commit_import(Service& service, const Source& source, const Plan& reviewed, bool merge,
                           const Progress& progress) {
    service.admin();
    if (reviewed.customers.empty() && reviewed.movements.empty())
        throw UserError(NOTHING_TO_IMPORT);
    // The reviewed plan serves only as the yardstick from here on; the rows come from the freshly
    // computed one.
    const QString expected = plan_digest(reviewed);
    Backups backups(service);
    // Made before the transaction begins, so it holds the state without any row of this import.
    // Its name ends up in the report.
    const QString backup = safety_backup(backups, PRE_IMPORT_PREFIX);

    // The matching runs before the write lock is taken, so that other writers (the reminder
    // agent) are not held up by it; when anything was written since it began, it is repeated
    // inside the lock, where nothing can change any more.
    Database& db = service.db();
    // Has to be read before the matching. Read afterwards, it would already include a write made
    // during the matching, and the comparison inside the lock would not notice it.
    const DataStamp before_matching = data_stamp(db.connection());
    Plan plan = preview(service, source, merge);
    if (plan_digest(plan) != expected) throw UserError(PLAN_CHANGED);

    return db.transaction([&](Connection& c) {
        if (data_stamp(c) != before_matching) {
            plan = preview(service, source, merge);
            if (plan_digest(plan) != expected) throw UserError(PLAN_CHANGED);
        }
        ImportReport report;
        // The summary is taken while the plan still has its issues, which are moved into the
        // report further down.
        report.summary = summary(plan);
        report.hedef_once = totals(c);
        Writer writer(c, plan, *service.company_id(), service.user()->integer(QStringLiteral("id")),
                      progress);
        writer.customers();
        writer.movements();
        // Runs between the two totals and on the same connection, so a change it made to the
        // movements would show up in the comparison below.
        service._sync_due_reminders(c);
        report.hedef_sonra = totals(c);
        // The growth of each side must equal what the plan announced: 500 before and 800 after
        // need a planned debit of 300. The exception leaves the callback before the audit entry is
        // written and the report returned.
        if (report.hedef_sonra.first - report.hedef_once.first !=
                report.summary.aktarim_borc_kurus ||
            report.hedef_sonra.second - report.hedef_once.second !=
                report.summary.aktarim_alacak_kurus)
            throw UserError(TOTALS_MISMATCH);
        report.kaynak = source.filename;
        report.sha256 = source.digest;
        report.yedek = backup;
        // Moving is possible only here, after the last use of the plan.
        report.atlananlar = std::move(plan.issues);
        report.atlanan_tablolar = source.ignored;
        // Written last because it contains the finished report, and inside the transaction so that
        // the entry belongs to the same unit as the imported rows.
        service.audit(c, QStringLiteral("Veri içe aktarma"), QStringLiteral("import"), std::nullopt,
                      report.json());
        return report;
    });
}

}  // namespace zembra::importer
