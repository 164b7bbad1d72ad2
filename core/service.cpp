/*
 * Keeps the session of the program: the signed-in user, the active company and the guards that
 * other operations call first. The constructor picks the company and brings its reminders into
 * step; _sign_in then sets the user, whom require_user reads afresh from the database at each
 * check. Changes to settings and companies are written in one transaction with their audit row, so
 * neither is stored without the other. Settings are put together from defaults, stored values and
 * the active company's own row.
 */
#include "core/service.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/due_reminders.h"
#include "core/error.h"
#include "core/files.h"
#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zembra {
namespace {

// The id as text, for the audit's entity_id; optional_value below keeps a number a number. An
// absent value becomes an invalid QVariant in both.
QVariant optional_id(std::optional<qint64> id) {
    return id ? QVariant(QString::number(*id)) : QVariant();
}

QVariant optional_value(std::optional<qint64> value) {
    return value ? QVariant(*value) : QVariant();
}

QByteArray decode_base64_strictly(const QString& encoded) {
    const auto result =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test demands the padded form: "QUI=" passes, while "QUI" is refused for its three
    // characters. Letters outside Latin-1 become '?', which is not Base64, and so fail in the
    // decoder.
    if (!result || encoded.size() % 4 != 0)
        throw UserError(QStringLiteral("Logo verisi geçerli Base64 metni değil."));
    return *result;
}

// Whether `path` is a plain file whose SHA-256 digest is `digest`.
bool holds_digest(const QString& path, const QByteArray& digest) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails partway counts as a mismatch, so image_file writes the file again.
    return hash.addData(&file) && hash.result() == digest;
}

}  // namespace

void _audit_row(Connection& connection, std::optional<qint64> user_id, const QString& action,
                const QString& entity, std::optional<qint64> entity_id, const Json& detail) {
    // Written on the caller's connection, so inside a transaction the row is kept or rolled back
    // with the change it describes. A detail that is plain text is stored without JSON quotes;
    // anything else is stored as JSON.
    connection.exec(QStringLiteral("INSERT INTO audit(at, user_id, action, entity, entity_id, "
                                   "detail) VALUES(?, ?, ?, ?, ?, ?)"),
                    {now(), optional_value(user_id), action, entity, optional_id(entity_id),
                     detail.is_text() ? detail.text() : detail.dump()});
}

Service::Service(Database& db) : db_(db) {
    // Must come before the reminder check, which works on the active company and is skipped when
    // there is none.
    company_id_ = resolve_active_company();
    // Nearly every start finds the reminders in step, so they are compared first without the
    // write lock that the agent's claims and the backups need. When something is to change,
    // the comparison is made again inside the write transaction, since another program may
    // have written in between.
    if (company_id_ && due_reminders::out_of_step(db_.connection(), *company_id_))
        db_.transaction([&](Connection& c) { _sync_due_reminders(c); });
}

QString Service::data_folder() const {
    return QFileInfo(db_.path()).absolutePath();
}

// Checks neither the PIN nor whether the account is active, so the caller must have verified the
// credential first. An id without a row leaves nobody signed in.
void Service::_sign_in(qint64 user_id) {
    user_ = db_.one(QStringLiteral("SELECT * FROM users WHERE id=?"), {user_id});
}

// --- guards ------------------------------------------------------------------------------

Record Service::require_user(bool allow_password_change) {
    if (!user_) throw UserError(QStringLiteral("Önce giriş yapın."));
    // The row is read again at each call, so an account switched off or given another role during
    // the session is noticed at its next guarded action.
    auto fresh = db_.one(QStringLiteral("SELECT * FROM users WHERE id=? AND active=1"),
                         {user_->integer(QStringLiteral("id"))});
    if (!fresh) throw UserError(QStringLiteral("Kullanıcı hesabı etkin değil."));
    user_ = *fresh;
    // Either mark is enough: a PIN change asked for, or a credential still of the legacy kind. The
    // user is refused until a PIN is set, unless the caller passes allow_password_change, as a
    // step that sets the PIN has to.
    const bool must_set_pin = fresh->integer(QStringLiteral("must_change")) == 1 ||
                              fresh->text(QStringLiteral("credential_kind")) == u"legacy";
    if (must_set_pin && !allow_password_change)
        throw UserError(QStringLiteral("Devam etmeden önce 4 haneli PIN belirleyin."));
    return *fresh;
}

void Service::admin() {
    // The role is taken from the row just read, not from the one kept at sign-in.
    const Record user = require_user();
    if (user.text(QStringLiteral("role")) != u"admin")
        throw UserError(QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
}

void Service::audit(Connection& connection, const QString& action, const QString& entity,
                    std::optional<qint64> entity_id, const Json& detail) {
    // Without a signed-in user the row is still written, with no user id.
    const std::optional<qint64> user_id =
        user_ ? std::optional<qint64>(user_->integer(QStringLiteral("id"))) : std::nullopt;
    _audit_row(connection, user_id, action, entity, entity_id, detail);
}

// --- settings ----------------------------------------------------------------------------

Settings Service::settings() {
    // Later layers overwrite earlier ones, so the order matters: defaults, then the settings
    // table, then the active company.
    Settings values;
    for (const auto& [key, value] : config::DEFAULTS()) values.insert(key, value);
    for (const Record& row : db_.rows(QStringLiteral("SELECT key, value FROM settings")))
        values.insert(row.text(QStringLiteral("key")), row.text(QStringLiteral("value")));
    if (company_id_) {
        if (auto company =
                db_.one(QStringLiteral("SELECT * FROM companies WHERE id=?"), {*company_id_})) {
            const QString name = company->text(QStringLiteral("company"));
            values.insert(QStringLiteral("company"),
                          name.isEmpty() ? QStringLiteral("İşletmeniz") : name);
            // These replace the general values even when the company's own are empty; only the
            // name has a fallback.
            for (const char* key : {"address", "phone", "email", "tax"})
                values.insert(QString::fromUtf8(key), company->text(QString::fromUtf8(key)));
        }
    }
    const QString logo_data = values.value(QStringLiteral("logo_data"));
    // The logo is stored as Base64 text but handed out as a file path under "logo". Text that does
    // not decode makes the whole call fail with a UserError.
    if (!logo_data.isEmpty())
        values.insert(QStringLiteral("logo"), image_file(QStringLiteral("logo_data"), logo_data));
    return values;
}

QString Service::image_file(const QString& key, const QString& encoded) {
    const auto cached = image_cache_.constFind(key);
    // The cache holds one entry for each key. It counts only while the encoded text is unchanged
    // and the file still exists, so a new logo or a deleted file leads to the work below.
    if (cached != image_cache_.cend() && cached->encoded == encoded && QFile::exists(cached->path))
        return cached->path;
    // Decoded first, so that bad data is refused before a folder or file is created.
    const QByteArray bytes = decode_base64_strictly(encoded);
    const QDir folder(QDir(data_folder()).filePath(QStringLiteral("assets")));
    platform::create_private_folder(folder.path());
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const QString path =
        folder.filePath(QString::fromLatin1(digest.toHex()) + QStringLiteral(".png"));
    // The same picture always maps to the same name, so a copy that a full disk or a crash cut
    // short would be used for ever: a file that is not what its name says is written again.
    if (!holds_digest(path, digest))
        files::write_whole(path, bytes, QStringLiteral("Logo dosyası yazılamadı: ") + path);
    image_cache_.insert(key, {encoded, path});
    return path;
}

void Service::save_settings(const SettingValues& values) {
    admin();
    // Both loops run before anything is written, so one refused key leaves all the settings as
    // they were. Banner keys are tested first and get their own message, whether or not they are
    // known settings.
    for (const auto& [key, value] : values)
        if (key.startsWith(QStringLiteral("banner_")))
            throw UserError(QStringLiteral("Kurumsal banner ayarları değiştirilemez."));
    for (const auto& [key, value] : values)
        if (!config::is_known_setting(key)) throw UserError(QStringLiteral("Geçersiz ayar."));

    // The audit row lists the names of the settings passed in, not their values.
    Json::Array keys;
    for (const auto& [key, value] : values) keys.emplace_back(key);
    db_.transaction([&](Connection& c) {
        for (const auto& [key, value] : values) {
            if (COMPANY_SETTING_KEYS.contains(key)) {
                // The column name comes from the fixed key list, never from outside text.
                if (company_id_)
                    c.exec(QStringLiteral("UPDATE companies SET %1=? WHERE id=?").arg(key),
                           {value, *company_id_});
            } else {
                c.exec(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"),
                       {key, value});
            }
        }
        audit(c, QStringLiteral("Ayarlar değişti"), QStringLiteral("settings"), std::nullopt,
              Json(std::move(keys)));
    });
}

// --- companies ---------------------------------------------------------------------------

std::optional<qint64> Service::resolve_active_company() {
    // The setting is text, so the id is compared as text: "7" finds company 7, while "07" or "abc"
    // finds none and leads to the fallback. A company made passive since it was chosen is passed
    // over too.
    const QVariant chosen = db_.connection().scalar(
        QStringLiteral("SELECT c.id FROM settings s JOIN companies c "
                       "ON CAST(c.id AS TEXT) = s.value WHERE s.key='active_company_id' "
                       "AND c.active=1"));
    if (!chosen.isNull()) return chosen.toLongLong();
    // The default company comes first, then the active one with the lowest id. The inner SELECT
    // keeps ORDER BY and LIMIT to that second part, since SQLite would otherwise apply them to the
    // whole union. The default is not tested for being active; that rests on save_company refusing
    // to make it passive.
    const QVariant fallback = db_.connection().scalar(QStringLiteral(
        "SELECT id FROM companies WHERE is_default=1 "
        "UNION ALL SELECT id FROM (SELECT id FROM companies WHERE active=1 ORDER BY id LIMIT 1)"));
    if (!fallback.isNull()) return fallback.toLongLong();
    return std::nullopt;
}

Records Service::companies(bool include_inactive) {
    // A true parameter makes the condition hold for every row. TR is not one of SQLite's built-in
    // collations, so the connection must have it registered.
    return db_.rows(QStringLiteral("SELECT * FROM companies WHERE active=1 OR ? "
                                   "ORDER BY is_default DESC, name COLLATE TR, id"),
                    {include_inactive});
}

qint64 Service::save_company(const QString& name, const QString& description,
                             std::optional<qint64> id, bool active) {
    admin();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw UserError(QStringLiteral("Firma/defter adı gereklidir."));
    // The existing row is read inside the transaction, so the checks and the update see the same
    // state. A refusal thrown in here ends the call before the update and the audit row.
    return db_.transaction([&](Connection& c) {
        qint64 company_id = 0;
        if (id) {
            auto existing = c.one(QStringLiteral("SELECT * FROM companies WHERE id=?"), {*id});
            if (!existing) throw UserError(QStringLiteral("Firma/defter bulunamadı."));
            if (existing->integer(QStringLiteral("is_default")) == 1 && !active)
                throw UserError(QStringLiteral("Ana firma/defter pasif yapılamaz."));
            // The session would go on writing into a company that no list offers any more.
            if (company_id_ == *id && !active)
                throw UserError(
                    QStringLiteral("Kullanılan firma/defter pasif yapılamaz; önce başka bir "
                                   "firma/deftere geçin."));
            // Only these three columns change: renaming a company here leaves its `company`
            // column, the name that settings() shows, as it was.
            c.exec(
                QStringLiteral("UPDATE companies SET name=?, description=?, active=? WHERE id=?"),
                {trimmed, description, active, *id});
            company_id = *id;
        } else {
            // A new company starts with the same text in `name` and `company`, empty contact
            // fields and is_default 0, so this path cannot create a second default.
            company_id = c.insert(
                QStringLiteral("INSERT INTO companies(name, description, company, address, phone, "
                               "email, tax, active, is_default, created_at) "
                               "VALUES(?, ?, ?, '', '', '', '', ?, 0, ?)"),
                {trimmed, description, trimmed, active, now()});
        }
        audit(c,
              id ? QStringLiteral("Firma/defter güncellendi")
                 : QStringLiteral("Firma/defter eklendi"),
              QStringLiteral("companies"), company_id,
              Json::object({{"name", trimmed}, {"description", description}, {"active", active}}));
        return company_id;
    });
}

Record Service::set_active_company(qint64 id) {
    // A signed-in user is enough here; switching companies does not call admin(), unlike saving
    // one.
    require_user();
    auto company = db_.one(QStringLiteral("SELECT * FROM companies WHERE id=? AND active=1"), {id});
    if (!company) throw UserError(QStringLiteral("Firma/defter bulunamadı veya pasif."));
    db_.transaction([&](Connection& c) {
        // Stored as text, in the form resolve_active_company compares, so the next start opens the
        // same company.
        c.exec(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) "
                              "VALUES('active_company_id', ?)"),
               {QString::number(id)});
        audit(c, QStringLiteral("Aktif firma değiştirildi"), QStringLiteral("companies"), id,
              Json::object({{"name", company->text(QStringLiteral("name"))}}));
    });
    // Set after the transaction has returned, so a failed write leaves the session on the company
    // it had.
    company_id_ = id;
    return *company;
}

}  // namespace zembra
