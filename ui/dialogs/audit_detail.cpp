/*
 * Turns the stored detail of an audit row into Turkish text for people to read. The FIELDS table
 * gives a key its label, its kind of value and its place in the order. readable_audit_detail
 * decides whether a detail is plain text or JSON and hands JSON to write_object and write_value,
 * which call each other for nested data and append finished lines to one shared list.
 * audit_detail_line takes that same result and folds it into a single line, so both forms agree on
 * labels and formats.
 */
#include "ui/dialogs/audit_detail.h"

#include "core/money.h"
#include "ui/dates.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zembra {
namespace {

// How a scalar is written out. Key means that the value is itself a field name, to be replaced by
// its label. An array hands its kind on to its items.
enum class Kind { Text, Money, Date, Flag, Role, Key };

// One row of the table below. An entry that gives just a key and a label gets Kind::Text. Keys are
// compared as Latin-1 while labels are decoded as UTF-8, so keep keys in ASCII; labels may hold
// Turkish letters.
struct Field {
    const char* key;
    const char* label;
    Kind kind = Kind::Text;
};

// Also the order the fields are shown in; fields not listed follow in their own order.
constexpr Field FIELDS[] = {
    {"before", "Önceki değerler"},
    {"after", "Yeni değerler"},
    // movements
    {"kind", "Tür"},
    {"amount", "Tutar", Kind::Money},
    {"occurred_at", "Tarih", Kind::Date},
    {"due_date", "Vade tarihi", Kind::Date},
    {"description", "Açıklama"},
    {"reason", "Silme nedeni"},
    {"limit_override", "Kredi limiti aşımı onaylandı", Kind::Flag},
    // customers and companies
    {"code", "Cari kodu"},
    {"title", "Başlık"},
    {"name", "Firma/defter adı"},
    {"contact", "Yetkili"},
    {"phone", "Telefon"},
    {"phone2", "Telefon 2"},
    {"email", "E-posta"},
    {"address", "Adres"},
    {"city", "İl"},
    {"district", "İlçe"},
    {"tax_office", "Vergi dairesi"},
    {"tax_number", "Vergi numarası"},
    {"credit_limit", "Kredi limiti", Kind::Money},
    {"note", "Not"},
    {"blacklisted", "Kara listede", Kind::Flag},
    {"demo", "Demo kaydı", Kind::Flag},
    {"deleted_movements", "Silinen hareket sayısı"},
    {"deleted_reminders", "Silinen hatırlatma sayısı"},
    {"deleted_tracking_records", "Silinen takip kaydı sayısı"},
    // users
    {"username", "Kullanıcı adı"},
    {"role", "Rol", Kind::Role},
    // reminders and collections
    {"movement_id", "Hareket no"},
    {"expected_amount", "Beklenen tutar", Kind::Money},
    {"collected", "Tahsil edilen", Kind::Money},
    {"remaining", "Kalan", Kind::Money},
    {"is_collection", "Tahsilat planı", Kind::Flag},
    {"priority", "Öncelik"},
    {"event_at", "Olay zamanı", Kind::Date},
    {"notify_at", "Hatırlatma zamanı", Kind::Date},
    {"source_due_date", "Kaynak vade tarihi", Kind::Date},
    {"postponed_to", "Ertelendiği tarih", Kind::Date},
    {"auto_closed", "Otomatik kapandı", Kind::Flag},
    {"done", "Tamamlandı", Kind::Flag},
    {"active", "Aktif", Kind::Flag},
    // backups
    {"file", "Dosya"},
    {"fallback", "Başka klasöre yazıldı", Kind::Flag},
    {"source", "Kaynak dosya"},
    {"safety", "Güvenlik yedeği"},
    {"initiated_by", "Başlatan"},
    // imports
    {"kaynak", "Kaynak dosya"},
    {"sha256", "Kaynak dosyanın SHA-256 özeti"},
    {"yedek", "Güvenlik yedeği"},
    {"hata", "Hata"},
    {"bulunan_cari", "Bulunan cari"},
    {"bulunan_hareket", "Bulunan hareket"},
    {"aktarilan_cari", "Aktarılan cari"},
    {"aktarilan_hareket", "Aktarılan hareket"},
    {"atlanan_cari", "Atlanan cari"},
    {"atlanan_hareket", "Atlanan hareket"},
    {"mukerrer", "Mükerrer"},
    {"kaynak_borc_kurus", "Kaynaktaki borç", Kind::Money},
    {"kaynak_alacak_kurus", "Kaynaktaki alacak", Kind::Money},
    {"aktarim_borc_kurus", "Aktarılan borç", Kind::Money},
    {"aktarim_alacak_kurus", "Aktarılan alacak", Kind::Money},
    {"fark_borc_kurus", "Atlanan borç", Kind::Money},
    {"fark_alacak_kurus", "Atlanan alacak", Kind::Money},
    {"hedef_once", "Aktarımdan önce borç / alacak", Kind::Money},
    {"hedef_sonra", "Aktarımdan sonra borç / alacak", Kind::Money},
    {"atlanan_kayit_sayisi", "Atlanan kayıt sayısı"},
    {"atlanan_tablolar", "Atlanan tablolar"},
    {"atlanan_nedenleri", "Atlanma nedenleri"},
    {"atlananlar", "Atlanan kayıtlar"},
    {"tablo", "Tablo"},
    {"satir", "Satır"},
    {"kaynak_id", "Kaynaktaki no"},
    {"kayit", "Kayıt"},
    {"neden", "Neden"},
    // settings, named in the list of saved keys
    {"company", "Firma adı"},
    {"tax", "Vergi bilgisi"},
    {"logo", "Logo"},
    {"logo_data", "Logo"},
    {"currency", "Para birimi"},
    {"printer", "Yazıcı"},
    {"backup_dir", "Yedek klasörü"},
    {"backup_mode", "Yedekleme türü"},
    {"reminder_sound_enabled", "Hatırlatma sesi", Kind::Flag},
    {"last_backup", "Son yedek zamanı", Kind::Date},
    {"last_backup_file", "Son yedek dosyası"},
    {"backup_warning", "Yedek uyarısı"},
    {"last_excel_backup", "Son Excel yedeği zamanı", Kind::Date},
    {"last_excel_backup_file", "Son Excel yedeği dosyası"},
    {"safety_backup_budget_bytes", "Güvenlik yedeklerine ayrılan yer (bayt)"},
    // columns every stored row carries
    {"id", "Kayıt no"},
    {"customer_id", "Cari no"},
    {"company_id", "Firma no"},
    {"number", "Cari sıra no"},
    {"user_id", "Kullanıcı no"},
    {"created_at", "Oluşturulma", Kind::Date},
    {"updated_at", "Son değişiklik", Kind::Date},
    {"deleted_at", "Silinme", Kind::Date},
    {"deleted_by", "Silen kullanıcı no"},
};

// Walks the table and returns a pointer into it, or null for an unknown key. The first match wins,
// so a second entry with the same key would have no effect.
const Field* field_of(const QString& key) {
    for (const Field& field : FIELDS)
        if (key == QLatin1String(field.key)) return &field;
    return nullptr;
}

// The position in FIELDS serves as sort rank: "before" is 0 and "after" is 1. An unknown key gets
// the table's length, which puts it behind the known ones and level with other unknown keys.
int rank_of(const QString& key) {
    const auto found = std::find_if(std::begin(FIELDS), std::end(FIELDS),
                                    [&](const Field& f) { return key == QLatin1String(f.key); });
    return static_cast<int>(found - std::begin(FIELDS));
}

// Accepts lower-case ASCII letters, digits and underscores. The empty key is refused, which
// label_of relies on when it touches the first character.
bool is_identifier(const QString& key) {
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// A field the table does not know: a stored name reads as words; free text stays as it is.
QString label_of(const QString& key) {
    if (const Field* field = field_of(key)) return QString::fromUtf8(field->label);
    // A key with, say, a space or a capital is taken as free text and kept. One like "tax_rate"
    // goes on and becomes "Tax rate".
    if (!is_identifier(key)) return key;
    QString words = key;
    words.replace(u'_', u' ');
    words[0] = words[0].toUpper();
    return words;
}

// JSON numbers arrive as doubles, and QString::number would write 1500000 as "1.5e+06" with its
// default six digits. Whole numbers below 9.0e15, where a double still holds integers exactly,
// therefore go through qint64; fractions keep the default form.
QString number_text(double number) {
    if (std::floor(number) == number && std::abs(number) < 9.0e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number);
}

// The kind is a hint that applies when the JSON type fits it: a Money field holding a string falls
// through and is shown as that string. The order of the tests matters, because toString() further
// down gives an empty text for anything that is not a string.
QString scalar_text(const QJsonValue& value, Kind kind) {
    // Comes first so that a null shows as a dash under any kind, rather than as "Hayır" or an
    // empty text.
    if (value.isNull() || value.isUndefined()) return QStringLiteral("—");
    if (kind == Kind::Money && value.isDouble())
        return money(static_cast<qint64>(std::llround(value.toDouble())));
    // Flags may be stored as true/false or as numbers: 1 reads "Evet", 0 reads "Hayır".
    if (kind == Kind::Flag && (value.isBool() || value.isDouble()))
        return (value.isBool() ? value.toBool() : value.toDouble() != 0) ? QStringLiteral("Evet")
                                                                         : QStringLiteral("Hayır");
    if (value.isBool()) return value.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    if (value.isDouble()) return number_text(value.toDouble());
    const QString text = value.toString();
    if (kind == Kind::Date) return display_date(text);
    // A role other than these two drops out of the block and is shown as stored.
    if (kind == Kind::Role) {
        if (text == u"admin") return QStringLiteral("Yönetici");
        if (text == u"user") return QStringLiteral("Kullanıcı");
    }
    // With a stored name such as "currency" the result is "Para birimi".
    if (kind == Kind::Key) return label_of(text);
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Null counts as a scalar, so a list holding nulls can still be written on one line.
bool is_scalar(const QJsonValue& value) {
    return !value.isArray() && !value.isObject();
}

// What the rows of one action call their fields where a name means different things.
struct Context {
    // Set when the action begins with "Cari ". It makes write_object label "title" as "Ünvan"
    // instead of "Başlık", and is handed down so that records nested under "before" and "after"
    // follow suit.
    bool customer = false;
};

// Declared ahead because write_value and write_object call each other.
void write_object(QStringList& lines, const QJsonObject& object, const QString& indent,
                  Context context);

// Appends one value under its label in one of three shapes: an object becomes a heading with its
// fields four spaces deeper, a scalar becomes "label: value", and an array is either joined on one
// line or numbered item by item.
void write_value(QStringList& lines, const QString& label, const QJsonValue& value, Kind kind,
                 const QString& indent, Context context) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Without this an empty object would leave a heading with nothing below it.
        if (object.isEmpty()) {
            lines << indent + label + QStringLiteral(": —");
            return;
        }
        lines << indent + label + u':';
        write_object(lines, object, indent + QStringLiteral("    "), context);
        return;
    }
    if (!value.isArray()) {
        lines << indent + label + QStringLiteral(": ") + scalar_text(value, kind);
        return;
    }
    const QJsonArray array = value.toArray();
    // all_of is true for an empty array, so [] also ends up here and is shown as a dash. Amounts
    // are joined with " / " to match labels such as "Aktarımdan önce borç / alacak"; other kinds
    // use a comma, so [3, 7] reads "3, 7".
    if (std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return is_scalar(v); })) {
        QStringList items;
        for (const QJsonValue& item : array) items << scalar_text(item, kind);
        lines << indent + label + QStringLiteral(": ") +
                     (items.isEmpty() ? QStringLiteral("—")
                                      : items.join(kind == Kind::Money ? QStringLiteral(" / ")
                                                                       : QStringLiteral(", ")));
        return;
    }
    // At least one item is an object or an array, so items go on lines of their own. The running
    // number from 1 stands in for a label, and the list's kind still applies to scalars in the
    // mix.
    lines << indent + label + u':';
    int number = 0;
    for (const QJsonValue& item : array)
        write_value(lines, QString::number(++number) + u'.', item, kind,
                    indent + QStringLiteral("    "), context);
}

void write_object(QStringList& lines, const QJsonObject& object, const QString& indent,
                  Context context) {
    // Sorting by rank gives related records the same field order. The sort has to be stable:
    // unknown keys share one rank and would otherwise lose the order keys() gave them.
    QStringList keys = object.keys();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return rank_of(a) < rank_of(b); });
    for (const QString& key : keys) {
        const Field* field = field_of(key);
        // "title" occurs in more than one sort of record, and the table can hold just one label
        // for it.
        const QString label =
            context.customer && key == u"title" ? QStringLiteral("Ünvan") : label_of(key);
        write_value(lines, label, object.value(key), field ? field->kind : Kind::Text, indent,
                    context);
    }
}

// Compared with the whole action name. Details of these actions are kept away from the JSON
// parser.
const QStringList COLLECTION_ACTIONS = {QStringLiteral("Arandı"), QStringLiteral("Not"),
                                        QStringLiteral("Ertele"), QStringLiteral("Tamamlandı"),
                                        QStringLiteral("Yeniden aç")};

// Label and value kind of a detail that is a bare list.
std::pair<QString, Kind> list_heading(const QString& action) {
    // The items here are names of settings, so Kind::Key turns them into labels instead of showing
    // the raw names.
    if (action == u"Ayarlar değişti") return {QStringLiteral("Kaydedilen ayarlar"), Kind::Key};
    if (action == u"Demo kayıtları temizlendi")
        return {QStringLiteral("Silinen cari no"), Kind::Text};
    return {QStringLiteral("Değerler"), Kind::Text};
}

}  // namespace

QString readable_audit_detail(const QString& action, const QString& detail) {
    // The collection actions store the value as typed, which may itself look like JSON.
    if (COLLECTION_ACTIONS.contains(action)) {
        // For "Ertele" a detail of "2024-03-05" becomes "Yeni tarih: 05.03.2024". Text that is not
        // an ISO date is returned as typed by the line below.
        if (action == u"Ertele" && QDate::fromString(detail, Qt::ISODate).isValid())
            return QStringLiteral("Yeni tarih: ") + display_date(detail);
        return detail;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(detail.toUtf8(), &error);
    // Text that does not parse as JSON is an ordinary message and is returned untouched.
    if (error.error != QJsonParseError::NoError || document.isNull()) return detail;
    QStringList lines;
    const Context context{action.startsWith(QStringLiteral("Cari "))};
    if (document.isObject()) {
        write_object(lines, document.object(), QString(), context);
    } else {
        // A parsed document is an object or an array, so this branch has an array, which carries
        // no key of its own; the action decides its heading and kind.
        const auto [label, kind] = list_heading(action);
        write_value(lines, label, document.array(), kind, QString(), context);
    }
    // An empty object yields no lines and so an empty text.
    return lines.join(u'\n');
}

// Reuses the full text and flattens it. "Yeni değerler:" followed by the indented "Tür: Tahsilat"
// and "Tutar: …" becomes "Yeni değerler: Tür: Tahsilat; Tutar: …".
QString audit_detail_line(const QString& action, const QString& detail) {
    QStringList lines = readable_audit_detail(action, detail).split(u'\n');
    for (QString& line : lines) line = line.trimmed();
    // Runs after trimming, so lines of mere spaces go too and leave no stray separators.
    lines.removeAll(QString());
    QString joined;
    for (const QString& line : lines) {
        // A line ending in a colon is a heading, and its first field follows after a space; other
        // lines are parted by a semicolon.
        if (!joined.isEmpty())
            joined += joined.endsWith(u':') ? QStringLiteral(" ") : QStringLiteral("; ");
        joined += line;
    }
    return joined;
}

}  // namespace zembra
