#pragma once

#include "diagnostics/diagnostics.h"

#include <optional>

namespace zembra::diagnostics {

// The record of an existing regular file (path as the system writes it, size, time of last
// change); absent for anything else or when it cannot be read.
std::optional<FoundFile> found_file(const QString& path);

}  // namespace zembra::diagnostics
