// The plan's summary and its fingerprint.
#include "import/plan.h"

#include <QCryptographicHash>

#include <algorithm>

namespace zembra::importer {
namespace {

// The fingerprint's JSON text: object keys sorted, pairs as arrays.
Json customer_json(const PlannedCustomer& customer) {
    // The set and order of these keys are part of the fingerprint: adding, renaming or moving one
    // changes the digest of plans that hold customers. The temporary id is hashed as well, so the
    // position of a customer in the plan matters.
    const CustomerValues& v = customer.values;
    return Json::array({Json(customer.id), Json::object({{"active", Json(v.active)},
                                                         {"address", v.address},
                                                         {"city", v.city},
                                                         {"code", v.code},
                                                         {"contact", v.contact},
                                                         {"district", v.district},
                                                         {"email", v.email},
                                                         {"note", v.note},
                                                         {"phone", v.phone},
                                                         {"phone2", v.phone2},
                                                         {"tax_number", v.tax_number},
                                                         {"tax_office", v.tax_office},
                                                         {"title", v.title}})});
}

Json movement_json(const PlannedMovement& movement) {
    // A missing due date is written as JSON null, which keeps it distinct from an empty text.
    const MovementValues& v = movement.values;
    return Json::array({Json(movement.customer_id),
                        Json::object({{"amount", Json(v.amount)},
                                      {"description", v.description},
                                      {"due_date", v.due_date ? Json(*v.due_date) : Json()},
                                      {"kind", v.kind},
                                      {"occurred_at", v.occurred_at}})});
}

// Carries the same five fields as `issue_json`, but in alphabetical order, so that the report's
// order can change without touching the digest.
Json sorted_issue_json(const Issue& issue) {
    return Json::object({{"kaynak_id", issue.kaynak_id},
                         {"kayit", issue.kayit},
                         {"neden", issue.neden},
                         {"satir", Json(issue.satir)},
                         {"tablo", issue.tablo}});
}

// Streams a list into the hash item by item, so that a plan of 100000 rows is never held as
// one text.
template <class Items, class ToJson>
void add_list(QCryptographicHash& hash, const Items& items, ToJson to_json) {
    // Separators are written before each item but the first: items A and B give "[A, B]", and an
    // empty list gives "[]".
    hash.addData(QByteArrayView("["));
    bool first = true;
    for (const auto& item : items) {
        if (!first) hash.addData(QByteArrayView(", "));
        first = false;
        hash.addData(to_json(item).dump().toUtf8());
    }
    hash.addData(QByteArrayView("]"));
}

}  // namespace

// The keys are also hashed by `plan_digest`, so renaming one changes the fingerprint of every
// plan.
std::vector<std::pair<QString, qint64>> Summary::entries() const {
    return {{QStringLiteral("bulunan_cari"), bulunan_cari},
            {QStringLiteral("bulunan_hareket"), bulunan_hareket},
            {QStringLiteral("aktarilan_cari"), aktarilan_cari},
            {QStringLiteral("aktarilan_hareket"), aktarilan_hareket},
            {QStringLiteral("atlanan_cari"), atlanan_cari},
            {QStringLiteral("atlanan_hareket"), atlanan_hareket},
            {QStringLiteral("mukerrer"), mukerrer},
            {QStringLiteral("kaynak_borc_kurus"), kaynak_borc_kurus},
            {QStringLiteral("kaynak_alacak_kurus"), kaynak_alacak_kurus},
            {QStringLiteral("aktarim_borc_kurus"), aktarim_borc_kurus},
            {QStringLiteral("aktarim_alacak_kurus"), aktarim_alacak_kurus},
            {QStringLiteral("fark_borc_kurus"), fark_borc_kurus},
            {QStringLiteral("fark_alacak_kurus"), fark_alacak_kurus}};
}

Summary summary(const Plan& plan) {
    Summary s;
    s.bulunan_cari = plan.found_customers;
    s.bulunan_hareket = plan.found_movements;
    s.aktarilan_cari = static_cast<qint64>(plan.customers.size());
    s.aktarilan_hareket = static_cast<qint64>(plan.movements.size());
    // Skipped means found but not added, so a card linked to an existing customer counts here too:
    // 10 cards found and 7 added give 3 skipped, even if 2 of those were linked.
    s.atlanan_cari = s.bulunan_cari - s.aktarilan_cari;
    s.atlanan_hareket = s.bulunan_hareket - s.aktarilan_hareket;
    s.mukerrer = plan.duplicates;
    s.kaynak_borc_kurus = plan.source_debit;
    s.kaynak_alacak_kurus = plan.source_credit;
    for (const PlannedMovement& movement : plan.movements)
        (is_debit_kind(movement.values.kind) ? s.aktarim_borc_kurus : s.aktarim_alacak_kurus) +=
            movement.values.amount;
    // The difference is what the source's readable movements hold beyond the planned ones: 1000
    // kuruş of debit in the source and 700 in the plan leave 300.
    s.fark_borc_kurus = s.kaynak_borc_kurus - s.aktarim_borc_kurus;
    s.fark_alacak_kurus = s.kaynak_alacak_kurus - s.aktarim_alacak_kurus;
    return s;
}

Json issue_json(const Issue& issue) {
    return Json::object({{"tablo", issue.tablo},
                         {"satir", Json(issue.satir)},
                         {"kaynak_id", issue.kaynak_id},
                         {"kayit", issue.kayit},
                         {"neden", issue.neden}});
}

// Hashes one JSON array of four parts: customers, movements, totals and issues. The order of the
// items within each list counts, and so does the wording of the issue reasons, so editing a reason
// text changes the digest of plans that contain it. The result is 64 hexadecimal characters.
QString plan_digest(const Plan& plan) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("["));
    add_list(hash, plan.customers, customer_json);
    hash.addData(QByteArrayView(", "));
    add_list(hash, plan.movements, movement_json);
    hash.addData(QByteArrayView(", "));
    auto entries = summary(plan).entries();
    // `entries` comes in the report's order, which the hash must not depend on. The keys are
    // distinct, so the values never decide the sorting; "aktarilan_cari" moves ahead of
    // "bulunan_cari".
    std::sort(entries.begin(), entries.end());
    Json::Object totals;
    for (const auto& [key, value] : entries) totals.emplace_back(key, Json(value));
    hash.addData(Json(std::move(totals)).dump().toUtf8());
    hash.addData(QByteArrayView(", "));
    add_list(hash, plan.issues, sorted_issue_json);
    hash.addData(QByteArrayView("]"));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace zembra::importer
