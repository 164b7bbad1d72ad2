#include "backup/validation.h"

#include "backup/iso_date.h"
#include "backup/schema_check.h"
#include "backup/sqlite_copy.h"
#include "core/database.h"
#include "core/error.h"
#include "core/log.h"
#include "core/service.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace zembra {
namespace {

const QString NOT_FOUND = QStringLiteral("Yedek dosyası bulunamadı veya geçersiz.");
const QString INTEGRITY = QStringLiteral("Yedek bütünlük kontrolü başarısız.");
const QString VERSION = QStringLiteral("Yedek sürümü bu uygulama ile uyumlu değil.");
const QString STRUCTURE = QStringLiteral("Yedek ZEMBRA veritabanı yapısında değil.");
const QString FOREIGN_KEYS = QStringLiteral("Yedekte ilişkisel bütünlük hatası var.");
const QString NO_ADMIN = QStringLiteral("Yedekte etkin yönetici bulunmuyor.");
const QString FINANCIAL = QStringLiteral("Yedekte geçersiz finansal kayıt var.");
const QString PASSWORDS = QStringLiteral("Yedekte geçersiz kullanıcı şifresi kaydı var.");
const QString IMAGE_TOO_LARGE = QStringLiteral("Yedekteki görsel verisi aşırı büyük.");
const QString IMAGE_NOT_BASE64 =
    QStringLiteral("Yedekteki görsel verisi geçerli Base64 metni değil.");
const QString UNREADABLE = QStringLiteral("Bozuk veya okunamayan SQLite yedeği.");
const QString ENCODING = QStringLiteral(
    "Yedeğin metin kodlaması (%1) bu uygulama ile uyumlu değil; yalnızca UTF-8 kodlamalı "
    "yedekler geri yüklenebilir.");

constexpr qint64 MINIMUM_BYTES = 100;

// Columns of schema version 1, which every backup must still have.
const std::vector<std::pair<QString, QStringList>>& required_columns() {
    static const std::vector<std::pair<QString, QStringList>> tables = {
        {"users",
         {"id", "username", "password", "role", "must_change", "active", "failures", "locked_until",
          "created_at"}},
        {"customers",
         {"id", "code", "title", "contact", "phone", "phone2", "email", "address", "city",
          "district", "tax_office", "tax_number", "credit_limit", "note", "blacklisted", "active",
          "demo", "created_at"}},
        {"movements",
         {"id", "customer_id", "occurred_at", "kind", "amount", "description", "due_date",
          "user_id", "created_at", "updated_at", "deleted_at", "deleted_by"}},
        {"reminders",
         {"id", "customer_id", "title", "description", "event_at", "notify_at", "priority", "done",
          "user_id", "created_at"}},
        {"collection_state", {"movement_id", "postponed_to", "done", "last_note"}},
        {"collection_notes", {"id", "movement_id", "note", "user_id", "created_at"}},
        {"settings", {"key", "value"}},
        {"audit", {"id", "at", "user_id", "action", "entity", "entity_id", "detail"}},
    };
    return tables;
}

bool integrity_ok(Connection& c) {
    const Records result = c.rows(QStringLiteral("PRAGMA integrity_check"));
    return result.size() == 1 && result.front().values().size() == 1 &&
           result.front().values().front().toString() == u"ok";
}

bool has_required_columns(Connection& c) {
    for (const auto& [table, columns] : required_columns()) {
        QStringList present;
        for (const Record& row :
             c.rows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
            present << row.text("name");
        for (const QString& column : columns)
            if (!present.contains(column)) return false;
    }
    return true;
}

bool financial_records_ok(Connection& c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements WHERE typeof(amount)<>'integer' "
                                   "OR amount<=0 OR amount>999999999999 "
                                   "OR kind NOT IN (?, ?, ?, ?)"),
                    {KINDS[0], KINDS[1], KINDS[2], KINDS[3]})
               .toLongLong() == 0;
}

bool passwords_ok(Connection& c) {
    static const QRegularExpression hash(
        QStringLiteral("\\Apbkdf2_sha256\\$[0-9]{6,7}\\$[0-9a-f]{32}\\$[0-9a-f]{64}\\z"));
    for (const Record& row : c.rows(QStringLiteral("SELECT password FROM users")))
        if (row.is_null("password") || !hash.match(row.text("password")).hasMatch()) return false;
    return true;
}

void parse_column(sqlite3_stmt* row, int column) {
    iso_date::parse_utf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                         sqlite3_column_bytes(row, column));
}

// Dates must parse; the parser's own message names the first one that does not. The rows are
// streamed: a large file is checked without holding its movements in memory.
void check_dates(Connection& c) {
    c.each_row(QStringLiteral("SELECT occurred_at, due_date, created_at, updated_at, deleted_at "
                              "FROM movements"),
               {}, [&](sqlite3_stmt* row) {
                   for (int column = 0; column < 5; ++column)
                       if (sqlite3_column_bytes(row, column) > 0) parse_column(row, column);
               });
    c.each_row(QStringLiteral("SELECT event_at, notify_at, created_at FROM reminders"), {},
               [&](sqlite3_stmt* row) {
                   for (int column = 0; column < 3; ++column) parse_column(row, column);
               });
}

// The length is asked of SQLite first, so an oversized image is refused before it is even
// read, let alone decoded.
void check_images(Connection& c) {
    const QString keys = QStringLiteral("key IN ('logo_data', 'banner_image_data')");
    const qint64 longest =
        c.scalar(QStringLiteral("SELECT COALESCE(MAX(length(value)), 0) FROM settings WHERE ") +
                 keys)
            .toLongLong();
    if (longest > MAX_IMAGE_SETTING_CHARS) throw UserError(IMAGE_TOO_LARGE);
    for (const Record& row : c.rows(QStringLiteral("SELECT value FROM settings WHERE ") + keys)) {
        const QString value = row.text("value");
        if (value.isEmpty()) continue;
        const auto decoded = QByteArray::fromBase64Encoding(
            value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || value.size() % 4 != 0) throw UserError(IMAGE_NOT_BASE64);
    }
}

void check_contents(Connection& c) {
    c.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    // The checks visit index pages again and again; a page cache of bounded size (32 MB, gone
    // when the file is closed) halves the time of the integrity check on a large file.
    c.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    if (!integrity_ok(c)) throw UserError(INTEGRITY);
    // The data file is UTF-8; a copy into it from a file of another encoding cannot work.
    const QString encoding = c.scalar(QStringLiteral("PRAGMA encoding")).toString();
    if (encoding != u"UTF-8") throw UserError(ENCODING.arg(encoding));
    const qint64 version = c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version < 1 || version > SCHEMA_VERSION) throw UserError(VERSION);
    if (!has_required_columns(c)) throw UserError(STRUCTURE);
    // The whole catalogue, SQLite's own entries included, and the counters of the numbered
    // tables: an extra unique index or a counter at the end of its range passes every other
    // rule, and makes each later write of a movement fail.
    const schema_check::Catalogue designed =
        schema_check::designed_catalogue(static_cast<int>(version));
    schema_check::check_objects(c, designed);
    schema_check::check_counters(c, designed);
    if (!c.rows(QStringLiteral("PRAGMA foreign_key_check")).empty()) throw UserError(FOREIGN_KEYS);
    if (!c.one(QStringLiteral("SELECT 1 FROM users WHERE role='admin' AND active=1")))
        throw UserError(NO_ADMIN);
    if (!financial_records_ok(c)) throw UserError(FINANCIAL);
    if (!passwords_ok(c)) throw UserError(PASSWORDS);
    check_dates(c);
    check_images(c);
}

}  // namespace

bool is_partial(const QString& path) {
    return QFileInfo(path).fileName().endsWith(QStringLiteral(".partial"));
}

QString validate_backup(const QString& path) {
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !file.isFile() || file.size() < MINIMUM_BYTES)
        throw UserError(NOT_FOUND);
    try {
        const SqliteHandle handle = sqlite_copy::open_read_only(canonical);
        Connection connection(handle.get());
        check_contents(connection);
    } catch (const DatabaseError& error) {
        log::failure(QStringLiteral("Backup unreadable: ") + canonical, error);
        throw UserError(UNREADABLE);
    }
    return canonical;
}

}  // namespace zembra
