#pragma once

#include "core/database.h"
#include "core/json.h"
#include "core/record.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace zembra {

inline const QStringList KINDS = {QStringLiteral("Borçlandır"), QStringLiteral("Alacaklandır"),
                                  QStringLiteral("Tahsilat"), QStringLiteral("Ödeme")};
inline const QStringList POSITIVE = {QStringLiteral("Borçlandır"), QStringLiteral("Ödeme")};
inline const QStringList CUSTOMER_FIELDS = {
    QStringLiteral("title"),      QStringLiteral("contact"),      QStringLiteral("phone"),
    QStringLiteral("phone2"),     QStringLiteral("email"),        QStringLiteral("address"),
    QStringLiteral("city"),       QStringLiteral("district"),     QStringLiteral("tax_office"),
    QStringLiteral("tax_number"), QStringLiteral("credit_limit"), QStringLiteral("note"),
    QStringLiteral("blacklisted"), QStringLiteral("active")};
inline const QStringList COMPANY_SETTING_KEYS = {
    QStringLiteral("company"), QStringLiteral("address"), QStringLiteral("phone"),
    QStringLiteral("email"), QStringLiteral("tax")};

using Settings = QMap<QString, QString>;
using SettingValues = std::vector<std::pair<QString, QString>>;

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

private:
    struct CachedImage {
        QString encoded;
        QString path;
    };

    std::optional<qint64> resolve_active_company();
    QString image_file(const QString& key, const QString& encoded);
    QString data_folder() const;

    Database& db_;
    std::optional<Record> user_;
    std::optional<qint64> company_id_;
    QMap<QString, CachedImage> image_cache_;
};

}  // namespace zembra
