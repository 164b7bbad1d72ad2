#pragma once

#include <QString>

namespace zembra {

// Mirrors QValidator::State so that the live formatting stays free of GUI headers.
enum class InputState { Invalid = 0, Intermediate = 1, Acceptable = 2 };

struct FormattedInput {
    InputState state;
    QString text;
    int caret;
    bool operator==(const FormattedInput&) const = default;
};

// Groups the thousands of a money field's text while the user types; dots are never
// typed digits: they are stripped and re-inserted, and the caret stays behind its digit.
FormattedInput format_input(const QString& text, int caret);

}  // namespace zembra
