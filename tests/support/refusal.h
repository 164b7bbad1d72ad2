#pragma once

#include "core/error.h"

#include <QString>

#include <functional>

namespace zembra::testing {

// The message of the refusal that `call` raises, or "(no refusal)" when it goes through, so a
// test that expected a refusal shows what happened instead.
inline QString refusal_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("(no refusal)");
}

}  // namespace zembra::testing
