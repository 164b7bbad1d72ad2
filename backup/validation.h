#pragma once

#include <QString>

namespace zembra {

// Checks that a file is a sound data file of this program, rule by rule, and gives its
// canonical path. The first rule broken ends the check with that rule's message (UserError).
// Reads only; the file is never changed.
QString validate_backup(const QString& path);

// True for a file under the temporary name of a copy being written (".partial"): such a file
// was never finished and checked, whatever it holds, and is never offered or restored.
bool is_partial(const QString& path);

// Largest accepted length of a stored image setting, in characters of Base64 text.
inline constexpr qsizetype MAX_IMAGE_SETTING_CHARS = 15000000;

}  // namespace zembra
