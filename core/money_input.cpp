/*
 * Reformats the text of a money field and works out where the caret belongs. format_input checks
 * the characters, splits at the comma, tests the amount against the limit, regroups the integer
 * part and carries the caret over by counting the characters that are not dots. It keeps no state
 * between calls; refused input comes back unchanged as Invalid.
 */
#include "core/money_input.h"

#include "core/money.h"

namespace zembra {
namespace {

bool only_amount_characters(const QString& text) {
    for (QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u',')) return false;
    return text.count(u',') <= 1;
}

// Caret just after the n-th character that is not a dot.
int caret_after_digits(const QString& formatted, int n) {
    if (n <= 0) return 0;
    int seen = 0;
    for (qsizetype i = 0; i < formatted.size(); ++i) {
        if (formatted[i] != u'.' && ++seen == n) return static_cast<int>(i + 1);
    }
    return static_cast<int>(formatted.size());
}

}  // namespace

FormattedInput format_input(const QString& text, int caret) {
    const FormattedInput unchanged{InputState::Invalid, text, caret};
    if (text.isEmpty()) return {InputState::Intermediate, QString(), 0};
    if (!only_amount_characters(text)) return unchanged;

    const qsizetype comma = text.indexOf(u',');
    const bool has_comma = comma >= 0;
    const QString integer_part = has_comma ? text.left(comma) : text;
    const QString fraction = has_comma ? text.mid(comma + 1) : QString();
    if (fraction.contains(u'.') || fraction.size() > 2) return unchanged;

    QString digits = integer_part;
    digits.remove(u'.');
    // Dots alone count as an emptied field, while a leading comma gets a zero: ",5" becomes "0,5".
    if (digits.isEmpty() && !has_comma) return {InputState::Intermediate, QString(), 0};
    const bool zero_added = digits.isEmpty();
    if (zero_added) digits = QStringLiteral("0");

    if (digits.size() > 18) return unchanged;
    // Eleven significant digits exceed the limit anyway; checking first avoids an overflow.
    qsizetype leading_zeros = 0;
    while (leading_zeros < digits.size() && digits[leading_zeros] == u'0') ++leading_zeros;
    if (digits.size() - leading_zeros > 10) return unchanged;
    // A single decimal stands for tens of kuruş: "12,5" gives 1200 + 50.
    const qint64 amount = digits.toLongLong() * 100 + fraction.leftJustified(2, u'0').toLongLong();
    if (amount > MAX_CENTS) return unchanged;

    const QString formatted =
        group_thousands(digits) + (has_comma ? QStringLiteral(",") : QString()) + fraction;
    if (formatted == text) return {InputState::Acceptable, text, caret};

    // Dots may come and go, so only other characters count: "1234" with the caret at 4 gives n =
    // 4, which is position 5 in "1.234".
    int n = 0;
    for (int i = 0; i < caret && i < text.size(); ++i)
        if (text[i] != u'.') ++n;
    // The added zero precedes the typed text, so a caret at 2 in ",5" moves to 3 in "0,5".
    if (zero_added && caret != 0) ++n;
    return {InputState::Acceptable, formatted, caret_after_digits(formatted, n)};
}

}  // namespace zembra
