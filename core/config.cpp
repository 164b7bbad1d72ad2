/*
 * Decides where the data folder lies and which settings exist. The folder is worked out once from
 * the environment and then kept for the life of the process, while the settings are a fixed list
 * that also decides which keys are known.
 */
#include "core/config.h"

#include "platform/platform.h"

#include <QDir>

#include <algorithm>

namespace zembra::config {

QString resolve_data_dir() {
    if (const auto chosen = platform::environment("KORVA_DATA_DIR"))
        return chosen->isEmpty() ? QDir::currentPath() : *chosen;
    if (const auto local = platform::environment("LOCALAPPDATA"))
        return QDir(*local).filePath(APP_ID);
    return QDir(QDir::homePath()).filePath(APP_ID);
}

const QString& DATA_DIR() {
    // The static is filled on the first call, so a later change of KORVA_DATA_DIR alters what
    // resolve_data_dir answers but not this folder.
    static const QString folder = resolve_data_dir();
    return folder;
}

const std::vector<Setting>& DEFAULTS() {
    static const std::vector<Setting> defaults = {
        {"app_name", "ZEMBRA"},
        {"company", "İşletmeniz"},
        {"address", ""},
        {"phone", ""},
        {"email", ""},
        {"tax", ""},
        {"logo", ""},
        {"currency", "TL"},
        {"printer", ""},
        {"backup_dir", ""},
        {"backup_mode", "Her ikisi"},
        {"last_backup", ""},
        {"last_backup_file", ""},
        {"backup_warning", ""},
        {"last_excel_backup", ""},
        {"last_excel_backup_file", ""},
        {"banner_title", "KORVA Bilgisayar & Güvenlik Sistemleri"},
        {"banner_text", "Bilgisayar • Kamera • Network • Yazılım Çözümleri"},
        {"banner_link", ""},
        {"banner_image", ""},
        {"banner_enabled", "1"},
        {"logo_data", ""},
        {"banner_image_data", ""},
        {"reminder_sound_enabled", "1"},
        // Room that safety copies older than their keeping time may take together: 2 GiB.
        {"safety_backup_budget_bytes", "2147483648"},
    };
    return defaults;
}

bool is_known_setting(const QString& key) {
    const auto& defaults = DEFAULTS();
    // Keys are compared exactly, capitals included: "phone" is known, "Phone" is not. A key left
    // out of DEFAULTS is unknown here.
    return std::any_of(defaults.begin(), defaults.end(),
                       [&](const Setting& setting) { return setting.first == key; });
}

}  // namespace zembra::config
