#include "diagnostics/diagnostics.h"
#include "diagnostics/paths.h"
#include "platform/storage.h"

namespace zembra::diagnostics {

Redirection detect_redirection(const QString& path) {
    return compare_paths(paths::canonical(path), platform::final_path(path));
}

Redirection compare_paths(const QString& expected, const std::optional<QString>& real) {
    Redirection result;
    result.expected_path = paths::shown(expected);
    if (!real) return result;
    result.checked = true;
    result.real_path = paths::shown(*real);
    // The final path comes with its drive or mount resolved; a data folder reached through a
    // mapped or substituted drive or a bind mount is the same place, not a sandbox.
    result.suspected = !paths::same(platform::resolve_mount(expected), *real);
    return result;
}

}  // namespace zembra::diagnostics
