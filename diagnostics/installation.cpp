/*
 * Compares the folder the program runs from with the install location on record for its installer
 * id, and yields a conflict only when both are known and differ. The overload without arguments
 * finds the running folder and hands it to the other one. An unknown folder, a missing record or a
 * thrown std::exception all come out as no conflict.
 */
#include "backup/folders.h"
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/paths.h"
#include "platform/storage.h"

#ifndef ZEMBRA_INSTALLER_APP_ID
#error "ZEMBRA_INSTALLER_APP_ID names the installer's AppId"
#endif

namespace zembra::diagnostics {
namespace {

// The size test keeps a lone separator: "/" stays "/", while "/opt/app//" becomes "/opt/app".
QString without_trailing_separators(QString path) {
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    return path;
}

}  // namespace

std::optional<InstallConflict> detect_multiple_install_locations() {
    return detect_multiple_install_locations(folders::packaged_program_folder());
}

std::optional<InstallConflict> detect_multiple_install_locations(
    const std::optional<QString>& running_from) {
    if (!running_from) return std::nullopt;
    try {
        const std::optional<QString> recorded =
            platform::installed_location(QStringLiteral(ZEMBRA_INSTALLER_APP_ID));
        if (!recorded || recorded->trimmed().isEmpty()) return std::nullopt;
        const QString registered = paths::canonical(without_trailing_separators(*recorded));
        const QString running = paths::canonical(*running_from);
        if (paths::same(registered, running)) return std::nullopt;
        return InstallConflict{paths::shown(running), paths::shown(registered)};
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Kurulum konumu kontrolü başarısız"), failure);
        return std::nullopt;
    }
}

}  // namespace zembra::diagnostics
