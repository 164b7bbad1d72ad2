#pragma once

// The importer's view of a foreign file: its tables with their rows as read, each table's role
// and the automatic mapping of its columns onto the importer's fields. Reading is bounded;
// nothing here writes anything.

#include "import/row.h"
#include "import/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include <array>
#include <functional>
#include <vector>

namespace zembra::importer {

// Largest source file, largest decompressed EXA content, largest SQLite image, largest
// unpacked XLSX.
inline constexpr qint64 LIMIT = 67108864;
// Most rows of one table or sheet.
inline constexpr qsizetype MAX_ROWS = 100000;
// Most columns of one table.
inline constexpr qsizetype MAX_COLUMNS = 1000;
// Most memory the rows of one whole source may keep. An ordinary file within the size and row
// limits needs far less (a cell costs its bytes and an offset); only a file whose few bytes
// stand for many (one long shared text named by every row) comes near it.
inline constexpr qint64 MAX_KEPT_BYTES = 4 * LIMIT;

inline constexpr QStringView UNSUPPORTED = u"Bu dosya türü şu anda desteklenmiyor.";

enum class Role { customers, movements, skip };
// "customers", "movements", "skip".
QString role_key(Role role);

// Column title to field key; columns without an entry are not imported.
using Mapping = QMap<QString, QString>;

struct Table {
    // Sheet title, CSV file name, SQLite table name, or for EXA sources entry base name, "/"
    // and table name (frm1.edb/CariKart).
    QString name;
    QStringList columns;
    std::vector<Row> rows;
    Role role = Role::customers;
    Mapping mapping;

    // The cell of `row` under the column titled `column`; absent when there is no such column.
    Value value(const Row& row, const QString& column) const;
};

struct Source {
    QString filename;
    // SHA-256 of the bytes read (of the database image for an SQLite source), 64 lower-case
    // hexadecimal digits.
    QString digest;
    std::vector<Table> tables;
    bool terkon = false;
    // Entries and tables that were not read.
    QStringList ignored;
};

struct Field {
    QStringView key;
    QStringView label;
};

// The importer's fields in the order the mapping editor shows them.
inline constexpr std::array<Field, 23> FIELDS{{
    {u"source_id", u"Kaynak cari ID"},
    {u"code", u"Cari kod"},
    {u"title", u"Ünvan / Ad Soyad"},
    {u"contact", u"Yetkili"},
    {u"phone", u"Telefon"},
    {u"phone2", u"İkinci telefon"},
    {u"email", u"E-posta"},
    {u"address", u"Adres"},
    {u"city", u"İl"},
    {u"district", u"İlçe"},
    {u"tax_office", u"Vergi dairesi"},
    {u"tax_number", u"Vergi numarası"},
    {u"note", u"Notlar"},
    {u"active", u"Aktif/Pasif"},
    {u"customer_ref", u"Hareket cari ID / kod"},
    {u"occurred_at", u"Tarih"},
    {u"time", u"Saat"},
    {u"kind", u"İşlem türü"},
    {u"amount", u"Tutar (TL)"},
    {u"debit", u"Borç (TL)"},
    {u"credit", u"Alacak (TL)"},
    {u"description", u"Açıklama"},
    {u"due_date", u"Vade tarihi"},
}};

// Column names that map onto a field automatically, besides the field's own key.
struct Alias {
    QStringView key;
    QStringView name;
};
inline constexpr std::array<Alias, 40> ALIASES{{
    {u"source_id", u"ID"},
    {u"source_id", u"CariID"},
    {u"code", u"Kod"},
    {u"code", u"CariKod"},
    {u"code", u"CariKodu"},
    {u"title", u"Unvan"},
    {u"title", u"MusteriAdi"},
    {u"title", u"AdSoyad"},
    {u"title", u"CariAdi"},
    {u"contact", u"Yetkili"},
    {u"phone", u"Gsm"},
    {u"phone", u"CepTelefon"},
    {u"phone", u"Telefon"},
    {u"phone", u"Tel"},
    {u"phone2", u"Telefon2"},
    {u"email", u"EPosta"},
    {u"email", u"Email"},
    {u"address", u"Adres"},
    {u"city", u"il"},
    {u"district", u"ilce"},
    {u"tax_office", u"VergiDaire"},
    {u"tax_office", u"VergiDairesi"},
    {u"tax_number", u"VergiNo"},
    {u"note", u"CNot"},
    {u"note", u"Notlar"},
    {u"active", u"Hesap"},
    {u"active", u"Aktif"},
    {u"customer_ref", u"CariKartID"},
    {u"customer_ref", u"CustomerID"},
    {u"customer_ref", u"CariBaglantisi"},
    {u"occurred_at", u"Tarih"},
    {u"time", u"Saat"},
    {u"kind", u"Tur"},
    {u"kind", u"IslemTuru"},
    {u"amount", u"Tutar"},
    {u"debit", u"Borc"},
    {u"credit", u"Alacak"},
    {u"description", u"Aciklama"},
    {u"due_date", u"Vade"},
    {u"due_date", u"VadeTarihi"},
}};

// The customer fields, in the order customer values are kept.
inline constexpr std::array<QStringView, 13> CUSTOMERS{{
    u"code",
    u"title",
    u"contact",
    u"phone",
    u"phone2",
    u"email",
    u"address",
    u"city",
    u"district",
    u"tax_office",
    u"tax_number",
    u"note",
    u"active",
}};

// Reports how far a long read has come (`done` out of `total`, in the reader's own units), so
// a window can show progress and keep painting.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Reads a file into a `Source`, chosen by its extension: .exa, .db/.sqlite/.sqlite3, .csv,
// .xlsx. Every failure refuses the whole file with a UserError.
Source load_source(const QString& path, const Progress& progress = {});

// The entries of an EXA container, in container order, the listing removed.
struct ExaEntry {
    QString name;
    QByteArray content;
};
std::vector<ExaEntry> exa_entries(const QByteArray& bytes);

// The tables of an SQLite database image, and the names of those not read. `prefix` goes
// before every table name; `terkon` switches on the rules for Terkon company files.
struct SqlTables {
    std::vector<Table> tables;
    QStringList ignored;
};
SqlTables sql_tables(const QByteArray& image, const QString& prefix = {}, bool terkon = false);

// The automatic mapping of a list of column titles: the first column whose matching form is a
// field key or alias takes that field.
Mapping auto_map(const QStringList& columns);

// The matching form of a text: lower case, Turkish letters folded to ASCII, only a-z and 0-9
// kept (Cari Kodu, CARİ_KODU and carikodu all give carikodu).
QString norm(const QString& text);

// How a column writes amounts that carry dots but no comma. `unknown` refuses a text such as
// 12.500 whose groups look like thousands rather than guess; `dot_thousands` reads it as
// Turkish grouping (12500 TL); `dot_decimal` reads the dot as the decimal point (12,50 TL).
enum class AmountStyle { unknown, dot_thousands, dot_decimal };

// The style a column's texts agree on: a comma or several dot groups speak for thousands, a
// single dot followed by other than three digits for a decimal point; `unknown` when none or
// both are seen.
AmountStyle amount_style(const Table& table, const QString& column);

// The importer's amount reader, in whole kuruş: absent or blank gives 0, "1.234,56" and
// "1234.56" give 123456, a whole-number cell is lira, a floating cell is read as its decimal
// text. Refuses with UserError.
qint64 cents(const Value& value, AmountStyle style = AmountStyle::unknown);

// A local date-time as ISO text with seconds (2024-03-05T14:30:00). A non-blank `clock`
// (hours:minutes[:seconds], or a time cell) replaces the time of day. Refuses with UserError.
QString stamp(const Value& value, const Value& clock = {});

}  // namespace zembra::importer
