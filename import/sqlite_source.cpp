#include "import/sqlite_source.h"

#include "import/codepage.h"
#include "import/mapping.h"
#include "import/refusal.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace zembra::importer {
namespace {

constexpr QByteArrayView SIGNATURE("SQLite format 3\0", 16);
// The progress handler runs every this many virtual-machine instructions ...
constexpr int STEP_INSTRUCTIONS = 1000;
// ... and interrupts the reading of one image once it has run this often.
constexpr int MAX_STEPS = 20000;
// No image may keep the program busy longer than this, whatever the instructions cost.
constexpr qint64 MAX_MILLISECONDS = 60000;

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

UserError failure(sqlite3* db) {
    const int code = db == nullptr ? SQLITE_NOMEM : sqlite3_extended_errcode(db);
    return library_refusal(
        sqlite_sentence(code),
        QStringLiteral("SQLite %1: %2").arg(code).arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// The work spent on one image: instructions counted by the progress handler, and the time
// since the image was opened. Single instructions can be costly (a function of the source's
// schema filling megabytes), so the time stops what the count alone would let run for hours.
struct Effort {
    int steps = 0;
    QElapsedTimer clock;
};

int count_steps(void* effort) {
    auto* spent = static_cast<Effort*>(effort);
    return ++spent->steps > MAX_STEPS || spent->clock.hasExpired(MAX_MILLISECONDS) ? 1 : 0;
}

// An image opened in memory, read only, with the source's schema code switched off and every
// statement charged to one effort budget.
class Image {
  public:
    explicit Image(const QByteArray& image) : bytes_(image) {
        if (!QByteArrayView(bytes_).startsWith(SIGNATURE)) throw UserError(UNSUPPORTED.toString());
        // A file in write-ahead-log mode is read as a plain one: the image already holds the
        // log's pages, and memory has no log beside it.
        if (bytes_.size() > 19 && (bytes_[18] == 2 || bytes_[19] == 2)) {
            bytes_[18] = 1;
            bytes_[19] = 1;
        }
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
        db_.reset(raw);
        if (opened != SQLITE_OK) throw failure(raw);
        for (const int option :
             {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW,
              SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION})
            sqlite3_db_config(raw, option, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // No single value may be larger than a whole source: a computed column could
        // otherwise ask for a gigabyte per row.
        sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, static_cast<int>(LIMIT));
        // Read only: SQLite never writes into the buffer, which stays shared with the caller.
        const int loaded = sqlite3_deserialize(
            raw, "main", reinterpret_cast<unsigned char*>(const_cast<char*>(bytes_.constData())),
            bytes_.size(), bytes_.size(), SQLITE_DESERIALIZE_READONLY);
        if (loaded != SQLITE_OK) throw failure(raw);
        effort_.clock.start();
        sqlite3_progress_handler(raw, STEP_INSTRUCTIONS, count_steps, &effort_);
        exec("PRAGMA trusted_schema=OFF");
        exec("PRAGMA query_only=ON");
        // The check below would otherwise run the source's CHECK expressions on every row.
        exec("PRAGMA ignore_check_constraints=ON");
    }

    sqlite3* get() const { return db_.get(); }

    Statement prepare(const QString& sql) const {
        sqlite3_stmt* raw = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(get(), text.constData(), static_cast<int>(text.size()), &raw,
                               nullptr) != SQLITE_OK)
            throw failure(get());
        return Statement(raw);
    }

    // Steps to the next row; false at the end.
    bool step(sqlite3_stmt* statement) const {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        throw failure(get());
    }

    void exec(const char* sql) const {
        if (sqlite3_exec(get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw failure(get());
    }

    void quick_check() const {
        try {
            const Statement check = prepare(QStringLiteral("PRAGMA quick_check"));
            QStringList results;
            while (step(check.get()) && results.size() < 2)
                results << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
            if (results == QStringList{QStringLiteral("ok")}) return;
        } catch (const UserError&) {
            // An interrupted check is the effort limit speaking, not damage.
            if (sqlite3_errcode(get()) == SQLITE_INTERRUPT) throw;
        }
        throw UserError(QStringLiteral("SQLite bütünlük kontrolü başarısız"));
    }

  private:
    // The image must outlive the connection, which reads it in place.
    QByteArray bytes_;
    Effort effort_;
    // Declared last so that it closes first.
    Handle db_;
};

QString column_text(sqlite3_stmt* statement, int column, bool terkon) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (text == nullptr) return QString();
    return terkon ? from_windows_1254(QByteArrayView(text, size)) : QString::fromUtf8(text, size);
}

void add_cell(RowBuilder& row, sqlite3_stmt* statement, int column, bool terkon,
              ReadBudget& budget) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            row.add_absent();
            return;
        case SQLITE_INTEGER:
            row.add(Value::whole(sqlite3_column_int64(statement, column)));
            return;
        case SQLITE_FLOAT:
            row.add(Value::decimal(sqlite3_column_double(statement, column)));
            return;
        default:
            break;
    }
    // Counted before the copy: a default value or a repeated text costs its bytes on every
    // row, beyond what the image itself holds.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    budget.charge_bytes(size);
    if (text == nullptr)
        row.add_text({});
    else if (terkon)
        row.add_text(from_windows_1254(QByteArrayView(text, size)).toUtf8());
    else
        row.add_text(QByteArrayView(text, size));
}

QString quoted(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool has_columns(const QStringList& columns, const QStringList& required) {
    for (const QString& name : required)
        if (!columns.contains(name, Qt::CaseInsensitive)) return false;
    return true;
}

// The column named `name` in any letter case, or empty.
QString column_named(const QStringList& columns, const QString& name) {
    for (const QString& column : columns)
        if (column.compare(name, Qt::CaseInsensitive) == 0) return column;
    return QString();
}

// Puts `column` onto `field`, taking the field from any other column, and gives the column
// that held it before (empty when none).
QString assign(Mapping& mapping, const QString& column, const QString& field) {
    QString previous;
    for (auto it = mapping.begin(); it != mapping.end();) {
        if (it.value() == field && it.key() != column) {
            previous = it.key();
            it = mapping.erase(it);
        } else {
            ++it;
        }
    }
    mapping.insert(column, field);
    return previous;
}

bool taken(const Mapping& mapping, const QString& field) {
    return std::find(mapping.cbegin(), mapping.cend(), field) != mapping.cend();
}

// A Terkon card keeps its customer fields and source id; Gsm is the mobile number and Tel the
// second one. Each field stays on one column: a Telefon column that the automatic mapping put
// on `phone` moves to `phone2` when Gsm takes `phone`, or is left out when `phone2` is held.
void terkon_card_mapping(Table& table) {
    Mapping kept;
    for (auto it = table.mapping.cbegin(); it != table.mapping.cend(); ++it) {
        const bool customer = std::find(CUSTOMERS.begin(), CUSTOMERS.end(),
                                        QStringView(it.value())) != CUSTOMERS.end();
        if (customer || it.value() == u"source_id") kept.insert(it.key(), it.value());
    }
    if (const QString tel = column_named(table.columns, QStringLiteral("Tel")); !tel.isEmpty())
        assign(kept, tel, QStringLiteral("phone2"));
    if (const QString gsm = column_named(table.columns, QStringLiteral("Gsm")); !gsm.isEmpty()) {
        const QString displaced = assign(kept, gsm, QStringLiteral("phone"));
        if (!displaced.isEmpty() && !taken(kept, QStringLiteral("phone2")))
            kept.insert(displaced, QStringLiteral("phone2"));
    }
    table.mapping = kept;
}

void apply_terkon_rules(Table& table, const QString& name) {
    if (name == u"CariKart") {
        if (!has_columns(table.columns, {"ID", "Kod", "Hesap", "Unvan"}))
            throw UserError(QStringLiteral("Terkon tablo şeması tanınmıyor"));
        table.role = Role::customers;
        terkon_card_mapping(table);
        return;
    }
    if (!has_columns(table.columns, {"ID", "Tur", "Borc", "Saat", "Tarih", "Alacak", "CariKartID"}))
        throw UserError(QStringLiteral("Terkon tablo şeması tanınmıyor"));
    table.role = Role::movements;
    for (const QString& dropped : {QStringLiteral("ID"), QStringLiteral("Unvan")})
        table.mapping.remove(column_named(table.columns, dropped));
}

// The columns of a table that hold stored values, in table order. A column that the schema
// computes on every read (a virtual generated column) is the source's code: it is never run.
QStringList stored_columns(const Image& image, const QString& table) {
    const Statement info =
        image.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?1)"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(info.get(), 1, name.constData(), static_cast<int>(name.size()),
                      SQLITE_TRANSIENT);
    QStringList columns;
    while (image.step(info.get())) {
        const int hidden = sqlite3_column_int(info.get(), 1);
        if (hidden == 0 || hidden == 3)
            columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        check_columns(columns.size());
    }
    return columns;
}

Table read_table(const Image& image, const QString& name, bool terkon, ReadBudget& budget) {
    Table table;
    table.columns = stored_columns(image, name);
    QStringList selected;
    for (const QString& column : std::as_const(table.columns)) selected << quoted(column);
    const Statement select = image.prepare(
        QStringLiteral("SELECT %1 FROM %2 LIMIT %3")
            .arg(selected.isEmpty() ? QStringLiteral("NULL") : selected.join(u','), quoted(name))
            .arg(MAX_ROWS + 1));
    const int count = static_cast<int>(table.columns.size());
    RowBuilder row(RowBuilder::Cells::typed);
    while (image.step(select.get())) {
        if (static_cast<qsizetype>(table.rows.size()) >= MAX_ROWS)
            throw UserError(QStringLiteral("Tablo 100.000 satır sınırını aşıyor"));
        for (int i = 0; i < count; ++i) add_cell(row, select.get(), i, terkon, budget);
        table.rows.push_back(row.take(static_cast<qint64>(table.rows.size()) + 2));
        budget.keep(table.rows.back());
    }
    table.mapping = auto_map(table.columns);
    table.role = role_by_mapping(table.mapping);
    return table;
}

}  // namespace

SqlTables sql_tables(const QByteArray& image_bytes, const QString& prefix, bool terkon,
                     ReadBudget& budget) {
    const Image image(image_bytes);
    image.quick_check();
    struct Listed {
        QString name;
        bool has_sql;
        QString sql;
    };
    std::vector<Listed> listed;
    {
        const Statement list = image.prepare(QStringLiteral(
            "SELECT name,sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
        while (image.step(list.get()))
            listed.push_back({QString::fromUtf8(reinterpret_cast<const char*>(
                                  sqlite3_column_text(list.get(), 0))),
                              sqlite3_column_type(list.get(), 1) != SQLITE_NULL,
                              column_text(list.get(), 1, false)});
    }
    static const QRegularExpression virtual_word(QStringLiteral("\\bVIRTUAL\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    SqlTables result;
    for (const Listed& entry : listed) {
        const bool terkon_table = entry.name == u"CariKart" || entry.name == u"Data";
        if (!entry.has_sql || entry.sql.contains(virtual_word) || (terkon && !terkon_table)) {
            result.ignored << prefix + entry.name;
            continue;
        }
        Table table = read_table(image, entry.name, terkon, budget);
        if (terkon) apply_terkon_rules(table, entry.name);
        table.name = prefix + entry.name;
        result.tables.push_back(std::move(table));
    }
    return result;
}

SqlTables sql_tables(const QByteArray& image, const QString& prefix, bool terkon) {
    ReadBudget budget;
    return sql_tables(image, prefix, terkon, budget);
}

void check_terkon_currency(const QByteArray& image_bytes) {
    const Image image(image_bytes);
    image.quick_check();
    const UserError foreign(
        QStringLiteral("Terkon kaynağında TL dışı / belirsiz para birimi "
                       "var; otomatik aktarım durduruldu"));
    // A currency that the schema computes is no record of the company's currency, and reading
    // it would run the source's code.
    bool stored = false;
    for (const QString& column : stored_columns(image, QStringLiteral("Firma")))
        stored = stored || column.compare(u"PBirim", Qt::CaseInsensitive) == 0;
    if (!stored) throw foreign;
    const Statement select = image.prepare(QStringLiteral("SELECT PBirim FROM Firma"));
    bool any = false;
    while (image.step(select.get())) {
        const QString currency = sqlite3_column_type(select.get(), 0) == SQLITE_TEXT
                                     ? column_text(select.get(), 0, true).trimmed()
                                     : QString();
        if (currency != u"TL" && currency != u"TRY") throw foreign;
        any = true;
    }
    // No company row proves nothing about the currency.
    if (!any) throw foreign;
}

QByteArray sqlite_file_image(const QString& path) {
    // Without a write-ahead log that holds pages, the file alone is the database: opened as
    // immutable, SQLite neither locks it nor creates anything beside it.
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool alone = !log.exists() || (log.isFile() && log.size() == 0);
    const QByteArray uri = (QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                            (alone ? QStringLiteral("?immutable=1") : QStringLiteral("?mode=ro")))
                               .toUtf8();
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const Handle db(raw);
    if (opened != SQLITE_OK) throw failure(raw);
    for (const int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW,
                             SQLITE_DBCONFIG_TRUSTED_SCHEMA})
        sqlite3_db_config(raw, option, 0, nullptr);
    if (sqlite3_exec(raw, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw failure(raw);
    const Statement size_query = [&] {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw,
                               "SELECT page_count * page_size FROM pragma_page_count(), "
                               "pragma_page_size()",
                               -1, &statement, nullptr) != SQLITE_OK)
            throw failure(raw);
        return Statement(statement);
    }();
    if (sqlite3_step(size_query.get()) != SQLITE_ROW) throw failure(raw);
    if (sqlite3_column_int64(size_query.get(), 0) > LIMIT)
        throw UserError(QStringLiteral("SQLite boyut sınırı aşıldı"));
    sqlite3_int64 size = 0;
    std::unique_ptr<unsigned char, decltype(&sqlite3_free)> image(
        sqlite3_serialize(raw, "main", &size, 0), sqlite3_free);
    if (!image) throw failure(raw);
    if (size > LIMIT) throw UserError(QStringLiteral("SQLite boyut sınırı aşıldı"));
    return QByteArray(reinterpret_cast<const char*>(image.get()), static_cast<qsizetype>(size));
}

}  // namespace zembra::importer
