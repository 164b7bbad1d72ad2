// What the import dialog shows of a plan.
#include "core/money.h"
#include "core/service.h"
#include "ui/import/import_dialog.h"

namespace zembra {
namespace {

// The two headings in `preview_text` state this number as fixed text and have to change with it.
constexpr size_t PREVIEW_ROWS = 30;

QString tl(qint64 amount) {
    return money(amount, QStringLiteral("TL"));
}

// The first total is the debit and the second the credit.
QString debit_credit(const importer::Totals& totals) {
    return QStringLiteral("Borç %1 / Alacak %2").arg(tl(totals.first), tl(totals.second));
}

}  // namespace

// Needs a report: the member is read without a check, and `commit` stores it just before calling
// this.
QString ImportDialog::report_text() const {
    const importer::ImportReport& r = *report_;
    const importer::Summary& s = r.summary;
    QStringList lines;
    lines << QStringLiteral("Kaynak dosya: ") + r.kaynak
          << QStringLiteral("Aktarılan: %1 cari / %2 hareket")
                 .arg(s.aktarilan_cari)
                 .arg(s.aktarilan_hareket)
          << QStringLiteral("Atlanan: %1 cari / %2 hareket — Mükerrer: %3")
                 .arg(s.atlanan_cari)
                 .arg(s.atlanan_hareket)
                 .arg(s.mukerrer)
          << QStringLiteral("Kaynaktaki geçerli hareketler: Borç %1 / Alacak %2")
                 .arg(tl(s.kaynak_borc_kurus), tl(s.kaynak_alacak_kurus))
          << QStringLiteral("Aktarılan hareketler: Borç %1 / Alacak %2")
                 .arg(tl(s.aktarim_borc_kurus), tl(s.aktarim_alacak_kurus))
          << QStringLiteral("Fark (atlananlar): Borç %1 / Alacak %2")
                 .arg(tl(s.fark_borc_kurus), tl(s.fark_alacak_kurus))
          << QStringLiteral("Veri dosyasındaki toplam, aktarımdan önce: ") +
                 debit_credit(r.hedef_once)
          << QStringLiteral("Veri dosyasındaki toplam, aktarımdan sonra: ") +
                 debit_credit(r.hedef_sonra)
          << QStringLiteral("Güvenlik yedeği: ") + r.yedek
          << QStringLiteral("Atlanan tablolar: ") +
                 (r.atlanan_tablolar.isEmpty() ? QStringLiteral("yok")
                                               : r.atlanan_tablolar.join(QStringLiteral(", ")))
          << QStringLiteral("Atlanan kayıt: %1").arg(r.atlananlar.size());
    // Counts the skipped records by reason. A list of pairs instead of a map keeps the reasons in
    // the order in which they first occur: the reasons A, B, A give "A: 2" and then "B: 1". The
    // search is linear in the number of distinct reasons, not of records.
    std::vector<std::pair<QString, qint64>> reasons;
    for (const importer::Issue& issue : r.atlananlar) {
        auto found = std::find_if(reasons.begin(), reasons.end(),
                                  [&](const auto& entry) { return entry.first == issue.neden; });
        if (found == reasons.end())
            reasons.emplace_back(issue.neden, 1);
        else
            ++found->second;
    }
    // Indented under the total above; these counts add up to it.
    for (const auto& [reason, count] : reasons)
        lines << QStringLiteral("    ") + reason + QStringLiteral(": ") + QString::number(count);
    lines << QStringLiteral("Kaynak dosyanın SHA-256 özeti: ") + r.sha256
          << QStringLiteral(
                 "Raporun tamamı, teknik ayrıntılarıyla birlikte, “Raporu TXT kaydet” "
                 "ile metin dosyası olarak kaydedilebilir.");
    return lines.join(u'\n');
}

// Finds a title for both kinds of customer id in a plan: a negative one points into the plan's own
// new customers, any other is looked up in the database.
QString ImportDialog::customer_title(qint64 id) const {
    if (id < 0) {
        // Id -1 is index 0 and -3 is index 2; the shift by one is needed because zero cannot carry
        // a sign.
        const auto index = static_cast<size_t>(-id - 1);
        // An index past the end falls through to the bare number below.
        if (index < plan_->customers.size()) return plan_->customers[index].values.title;
    } else if (s_.company_id()) {
        // The company is part of the condition, so an id that belongs to another company yields no
        // title.
        const std::optional<Record> row =
            s_.db().one(QStringLiteral("SELECT title FROM customers WHERE id=? AND company_id=?"),
                        {id, *s_.company_id()});
        if (row) return row->text(QStringLiteral("title"));
    }
    // The fallback when no title was found, so the line still tells which customer is meant.
    return QString::number(id);
}

// Needs both the source and the plan, which are read without a check; `build_preview` sets the
// plan before it calls this.
QString ImportDialog::preview_text() const {
    // Computed from the plan on each call, whereas `report_text` uses the summary stored in the
    // report.
    const importer::Summary s = importer::summary(*plan_);
    QStringList lines;
    lines << QStringLiteral("Kaynak: ") + source_->filename
          << QStringLiteral("Bulunan: %1 cari / %2 hareket")
                 .arg(s.bulunan_cari)
                 .arg(s.bulunan_hareket)
          << QStringLiteral("Aktarılabilecek: %1 cari / %2 hareket")
                 .arg(s.aktarilan_cari)
                 .arg(s.aktarilan_hareket)
          << QStringLiteral("Atlanan: %1 cari / %2 hareket — Mükerrer: %3")
                 .arg(s.atlanan_cari)
                 .arg(s.atlanan_hareket)
                 .arg(s.mukerrer)
          << QStringLiteral("Kaynak geçerli hareketler: Borç %1 / Alacak %2")
                 .arg(tl(s.kaynak_borc_kurus), tl(s.kaynak_alacak_kurus))
          << QStringLiteral("Aktarılacak: Borç %1 / Alacak %2")
                 .arg(tl(s.aktarim_borc_kurus), tl(s.aktarim_alacak_kurus))
          << QStringLiteral("Fark (atlananlar): Borç %1 / Alacak %2")
                 .arg(tl(s.fark_borc_kurus), tl(s.fark_alacak_kurus));
    // The empty string becomes a blank line between the sections.
    lines << QString() << QStringLiteral("CARİ ÖNİZLEMESİ (ilk 30):");
    // The smaller of the two bounds the loop: 12 customers give 12 lines, 500 give 30.
    for (size_t i = 0; i < std::min(PREVIEW_ROWS, plan_->customers.size()); ++i) {
        const importer::CustomerValues& v = plan_->customers[i].values;
        lines << v.code + QStringLiteral(" | ") + v.title + QStringLiteral(" | ") + v.phone;
    }
    lines << QString() << QStringLiteral("HAREKET ÖNİZLEMESİ (ilk 30):");
    for (size_t i = 0; i < std::min(PREVIEW_ROWS, plan_->movements.size()); ++i) {
        const importer::PlannedMovement& m = plan_->movements[i];
        // A movement can belong to a customer that the plan has yet to create, so its title goes
        // through `customer_title`. A missing due date is shown as "-".
        lines << QStringList{customer_title(m.customer_id),
                             m.values.occurred_at,
                             m.values.kind,
                             tl(m.values.amount),
                             QStringLiteral("Vade: ") +
                                 m.values.due_date.value_or(QStringLiteral("-")),
                             m.values.description}
                     .join(QStringLiteral(" | "));
    }
    // Not cut at the preview limit, since the saved report takes its text from here and has to
    // account for each skipped row.
    lines << QString() << QStringLiteral("ATLANAN KAYITLAR (tam liste):");
    for (const importer::Issue& issue : plan_->issues)
        // Joined, not formatted: the texts come from the file and may hold "%1" themselves.
        lines << issue.tablo + QStringLiteral(" / satır ") + QString::number(issue.satir) +
                     QStringLiteral(" / ID ") + issue.kaynak_id + QStringLiteral(" / ") +
                     issue.kayit + QStringLiteral(": ") + issue.neden;
    return lines.join(u'\n');
}

}  // namespace zembra
