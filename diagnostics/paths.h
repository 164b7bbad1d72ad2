#pragma once

#include <QString>

namespace zembra::diagnostics::paths {

// The absolute form of a path with its links resolved when it exists, else only cleaned.
QString canonical(const QString& path);

// Equality as Windows compares paths: letter case and trailing separators do not count.
bool same(const QString& a, const QString& b);

// A path as the system writes it for people (backslashes on Windows).
QString shown(const QString& path);

}  // namespace zembra::diagnostics::paths
