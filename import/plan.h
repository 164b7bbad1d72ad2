#pragma once

// What an import would write, worked out from a loaded source and the data file without
// writing anything, and the checks that keep a commit to exactly what the user reviewed.

#include "core/json.h"
#include "import/source.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace zembra {

class Service;

namespace importer {

// The reasons of rows the import leaves out or treats specially.
inline const QString DOUBLE_FIELD = QStringLiteral("Aynı hedef alan iki kez eşleştirilemez");
inline const QString BAD_MAPPING = QStringLiteral("Geçersiz alan eşleştirme");
inline const QString NO_TITLE = QStringLiteral("Ünvan eksik");
inline const QString BAD_ACTIVE = QStringLiteral("Aktif/pasif değeri geçersiz");
inline const QString REPEATED_REFERENCE =
    QStringLiteral("Tekrarlanan kaynak cari bağlantısı; ilgili hareketler atlanır");
inline const QString CODE_CONFLICT =
    QStringLiteral("Cari kodu farklı kişide kullanılıyor; otomatik birleştirme yapılmadı");
// The code of a new customer belongs to a customer of another company; codes are unique in
// the whole data file, so the card cannot be added to this one.
inline const QString CODE_IN_OTHER_COMPANY =
    QStringLiteral("Cari kodu başka bir firma/defterde kullanılıyor; kart aktarılmadı");
inline const QString LINKED = QStringLiteral("Mevcut cariyle ilişkilendirildi");
inline const QString DUPLICATE_CUSTOMER = QStringLiteral("Mükerrer / belirsiz cari atlandı");
inline const QString UNKNOWN_KIND = QStringLiteral("Desteklenmeyen işlem türü");
inline const QString UNCLEAR_DIRECTION = QStringLiteral("Borç/alacak yönü belirsiz");
inline const QString KIND_AGAINST_DIRECTION =
    QStringLiteral("İşlem türü borç/alacak yönüyle çelişiyor");
inline const QString AMOUNT_MISMATCH = QStringLiteral("Tutar borç/alacak ile uyuşmuyor");
inline const QString NO_AMOUNT_OR_KIND = QStringLiteral("Geçersiz tutar veya eksik işlem türü");
inline const QString BAD_LINK = QStringLiteral("Eksik, mükerrer veya belirsiz cari bağlantısı: ");
inline const QString DUPLICATE_MOVEMENT = QStringLiteral("Mükerrer hareket");

// A source row through its table's mapping: field key to the row's value.
using Mapped = QHash<QString, Value>;

// The thirteen customer fields of an imported card, trimmed.
struct CustomerValues {
    QString code;
    QString title;
    QString contact;
    QString phone;
    QString phone2;
    QString email;
    QString address;
    QString city;
    QString district;
    QString tax_office;
    QString tax_number;
    QString note;
    qint64 active = 1;

    // The text fields in the order of `CUSTOMERS` (all but `active`).
    std::array<std::pair<QString, const QString*>, 12> texts() const;
    bool operator==(const CustomerValues&) const = default;
};

struct MovementValues {
    QString occurred_at;  // YYYY-MM-DDTHH:MM:SS
    QString kind;         // one of KINDS
    qint64 amount = 0;    // kuruş, above 0
    QString description;
    std::optional<QString> due_date;  // YYYY-MM-DD
    bool operator==(const MovementValues&) const = default;
};

// A customer the plan adds, under its temporary id (-1, -2, ...).
struct PlannedCustomer {
    qint64 id = 0;
    CustomerValues values;
};

// A movement the plan adds, for an existing customer's id or a planned customer's temporary id.
struct PlannedMovement {
    qint64 customer_id = 0;
    MovementValues values;
};

// One skipped or specially treated source row.
struct Issue {
    QString tablo;
    qint64 satir = 0;  // as a spreadsheet counts: the first data row of a table is 2
    QString kaynak_id;
    QString kayit;
    QString neden;
};

struct Plan {
    std::vector<PlannedCustomer> customers;
    std::vector<PlannedMovement> movements;
    std::vector<Issue> issues;
    qint64 found_customers = 0;
    qint64 found_movements = 0;
    qint64 duplicates = 0;
    qint64 source_debit = 0;
    qint64 source_credit = 0;
};

struct Summary {
    qint64 bulunan_cari = 0;
    qint64 bulunan_hareket = 0;
    qint64 aktarilan_cari = 0;
    qint64 aktarilan_hareket = 0;
    qint64 atlanan_cari = 0;
    qint64 atlanan_hareket = 0;
    qint64 mukerrer = 0;
    qint64 kaynak_borc_kurus = 0;
    qint64 kaynak_alacak_kurus = 0;
    qint64 aktarim_borc_kurus = 0;
    qint64 aktarim_alacak_kurus = 0;
    qint64 fark_borc_kurus = 0;
    qint64 fark_alacak_kurus = 0;

    // Key and value pairs in the summary's fixed order.
    std::vector<std::pair<QString, qint64>> entries() const;
};

Summary summary(const Plan& plan);

// --- reading rows ---
Mapped mapped(const Table& table, const Row& row);
// The trimmed text of a value; empty for an absent one.
QString text(const Value& value);
CustomerValues customer_values(const Mapped& record);
// How the columns mapped onto the amount fields write amounts (see `amount_style`).
struct AmountStyles {
    AmountStyle amount = AmountStyle::unknown;
    AmountStyle debit = AmountStyle::unknown;
    AmountStyle credit = AmountStyle::unknown;
};
MovementValues movement_values(const Mapped& record, const AmountStyles& styles = {});
// Two movements with equal signatures are the same movement for duplicate detection.
QString signature(const MovementValues& movement, qint64 customer_id);

// --- the plan ---
Plan preview(Service& service, const Source& source, bool merge = false);
QString plan_digest(const Plan& plan);
bool is_debit_kind(const QString& kind);

// Issues as JSON records, keys in the report's order.
Json issue_json(const Issue& issue);

}  // namespace importer
}  // namespace zembra
