#include "platform/platform.h"

#include <cstdlib>

namespace zembra::platform {

std::optional<QString> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return QString::fromLocal8Bit(value);
}

}  // namespace zembra::platform
