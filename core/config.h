#pragma once

#include <QString>

#include <utility>
#include <vector>

// Constants that both programs and the domain share: the program's names, where the data
// lives and what the data file is called, and the settings keys with their defaults.
namespace zembra::config {

inline const QString APP_NAME = QStringLiteral("ZEMBRA");
inline const QString APP_ID = QStringLiteral("KORVA-Cari");
inline const QString DB_NAME = QStringLiteral("cari.sqlite3");
inline const QString ORGANIZATION = QStringLiteral("KORVA");
inline const QString VERSION = QStringLiteral(ZEMBRA_VERSION);

// The default data folder, fixed at its first use: KORVA_DATA_DIR as it stands (set but
// empty names the working folder), else KORVA-Cari in LOCALAPPDATA, else in the home folder.
const QString& DATA_DIR();
// The same rule, evaluated now; DATA_DIR keeps its first answer.
QString resolve_data_dir();

using Setting = std::pair<QString, QString>;
// The settings keys the program knows, in order, with their defaults.
const std::vector<Setting>& DEFAULTS();
bool is_known_setting(const QString& key);

}  // namespace zembra::config
