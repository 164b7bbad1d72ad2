/*
 * Converts between typed Turkish amounts and whole kuruş without floating-point arithmetic.
 * Reading runs normalise_separators, then parse_decimal, then the range checks in cents, which
 * turns digits and exponent into an integer or throws a UserError with one of the messages below.
 * Writing works on integer quotients and remainders: money and compact_money group the whole part
 * through group_thousands, while edit_money leaves it ungrouped.
 */
#include "core/money.h"

#include "core/error.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <optional>

namespace zembra {
namespace {

const QString NOT_A_NUMBER = QStringLiteral("Geçerli tutar girin. Örnek: 12.500,50");
const QString NOT_POSITIVE = QStringLiteral("Tutar pozitif ve en fazla iki ondalıklı olmalı.");
const QString TOO_LARGE = QStringLiteral("Tutar üst sınırı aşıldı.");
const QString FLOAT_GIVEN = QStringLiteral("Tutar için ondalık metin kullanın.");

// An exact decimal number as read by the general decimal to-number syntax.
struct Decimal {
    bool negative = false;
    bool finite = true;
    QString digits;       // coefficient without leading zeros; empty for zero
    qint64 exponent = 0;  // value = digits × 10^exponent
};

bool is_digit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// Exponents far beyond any amount are clamped: they only decide which refusal applies.
constexpr qint64 EXPONENT_CLAMP = 1'000'000'000'000LL;

// Returns nothing for text that is no number, but a non-finite Decimal for infinities and NaN, so
// that cents can answer the two with different messages.
std::optional<Decimal> parse_decimal(const QString& text) {
    Decimal number;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        number.negative = text[i] == u'-';
        ++i;
    }
    // Not-a-number may carry a diagnostic payload of digits ("NaN12", "sNaN7").
    static const QRegularExpression non_finite(QStringLiteral("^(inf|infinity|s?nan[0-9]*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (non_finite.match(text.mid(i)).hasMatch()) {
        number.finite = false;
        return number;
    }
    QString integer_part, fraction_part;
    while (i < text.size() && is_digit(text[i])) integer_part += text[i++];
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) fraction_part += text[i++];
    }
    if (integer_part.isEmpty() && fraction_part.isEmpty()) return std::nullopt;
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            exponent_negative = text[i] == u'-';
            ++i;
        }
        if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
        while (i < text.size() && is_digit(text[i])) {
            // The clamp applies at each digit, so exponent * 10 stays near 10^13 and cannot
            // overflow however many digits follow.
            exponent = std::min(EXPONENT_CLAMP, exponent * 10 + text[i].digitValue());
            ++i;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    QString digits = integer_part + fraction_part;
    exponent -= fraction_part.size();
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') ++first;
    digits = digits.mid(first);
    // Trailing zeros move into the exponent so that they do not count as decimals: a typed
    // "12,500" goes from 12500 × 10^-3 to 125 × 10^-1, which cents accepts as 1250 kuruş.
    while (!digits.isEmpty() && digits.back() == u'0') {
        digits.chop(1);
        ++exponent;
    }
    number.digits = digits;
    number.exponent = exponent;
    return number;
}

QString normalise_separators(QString text) {
    text = text.trimmed();
    text.remove(u' ');
    text.remove(QStringLiteral("TL"));
    text.remove(QStringLiteral("₺"));
    if (text.contains(u',')) {
        text.remove(u'.');
        text.replace(u',', u'.');
        // Returning here keeps the grouping test below away from a decimal comma: "12,500" is now
        // "12.500", which that test would turn into 12500.
        return text;
    }
    // Without a comma, dots count as grouping only when exactly three digits follow each: "1.500"
    // is 1500, but "1.5" stays one and a half.
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+$"));
    if (grouped.match(text).hasMatch()) text.remove(u'.');
    return text;
}

}  // namespace

QString group_thousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes in where a multiple of three digits remains: in 1234567 before indexes 1 and
        // 4. The i > 0 test keeps 123 from becoming .123.
        if (i > 0 && (n - i) % 3 == 0) out += u'.';
        out += digits[i];
    }
    return out;
}

qint64 cents(const QString& text) {
    const std::optional<Decimal> number = parse_decimal(normalise_separators(text));
    if (!number) throw UserError(NOT_A_NUMBER);
    if (!number->finite) throw UserError(NOT_POSITIVE);
    if (number->digits.isEmpty()) return 0;  // zero, whatever its sign or exponent
    if (number->negative) throw UserError(NOT_POSITIVE);
    // Shifts the value from lira to kuruş. A negative result means a non-zero digit beyond the
    // second decimal: "12,505" has exponent -3 and gives -1.
    const qint64 kurus_exponent = number->exponent + 2;
    if (kurus_exponent < 0) throw UserError(NOT_POSITIVE);
    // The sum is the length of the finished number. It must be checked before the padding below,
    // since an exponent near 10^12 would ask for that many zeros.
    if (number->digits.size() + kurus_exponent > 12) throw UserError(TOO_LARGE);
    const qint64 amount = (number->digits + QString(kurus_exponent, u'0')).toLongLong();
    if (amount > MAX_CENTS) throw UserError(TOO_LARGE);
    return amount;
}

void cents(double) {
    throw UserError(FLOAT_GIVEN);
}
void cents(float) {
    throw UserError(FLOAT_GIVEN);
}
void cents(long double) {
    throw UserError(FLOAT_GIVEN);
}

QString money(qint64 amount, const QString& currency) {
    const bool negative = amount < 0;
    // Unsigned magnitude so that the smallest 64-bit value formats too.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(amount) : static_cast<quint64>(amount);
    QString text = negative ? QStringLiteral("\u2212") : QString();
    text += group_thousands(QString::number(magnitude / 100));
    text += u',' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
    return text + u' ' + currency;
}

QString compact_money(qint64 amount, const QString& currency, int decimals) {
    struct Unit {
        qint64 cents;
        const char* suffix;
    };
    static constexpr Unit UNITS[] = {{100000000000000, " Tn"},
                                     {100000000000, " Mr"},
                                     {100000000, " Mn"},
                                     {100000, " B"},
                                     {100, ""}};
    // With scale at most 1000 and a remainder below 10^14, the product further down stays under
    // 10^17 and fits 64 bits.
    decimals = std::clamp(decimals, 0, 3);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The magnitude as an unsigned figure: the most negative amount has no positive twin.
    const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    size_t unit = 0;
    while (unit + 1 < std::size(UNITS) && magnitude < quint64(UNITS[unit].cents)) ++unit;
    quint64 whole = 0, fraction = 0;
    for (;;) {
        const auto size = quint64(UNITS[unit].cents);
        whole = magnitude / size;
        fraction = ((magnitude % size) * quint64(scale) + size / 2) / size;
        // Rounding can fill a whole unit: 99996000 kuruş is 999 B with fraction 10 of 10, so whole
        // becomes 1000. The loop then starts again from magnitude in the next larger unit and
        // gives 1 Mn, so no rounded figure is rounded twice.
        if (fraction == quint64(scale)) {
            ++whole;
            fraction = 0;
        }
        // 999,96 B rounds to a thousand: the next unit says it shorter.
        if (whole < 1000 || unit == 0) break;
        --unit;
    }
    // An amount that rounds to zero loses its sign: -4 kuruş with one decimal shows as 0 TL.
    QString text = amount < 0 && (whole > 0 || fraction > 0) ? QStringLiteral("\u2212") : QString();
    text += group_thousands(QString::number(whole));
    QString digits = QStringLiteral("%1").arg(fraction, decimals, 10, QChar(u'0'));
    while (digits.endsWith(u'0')) digits.chop(1);
    if (decimals > 0 && !digits.isEmpty()) text += u',' + digits;
    return text + QString::fromLatin1(UNITS[unit].suffix) + u' ' + currency;
}

QString edit_money(qint64 amount) {
    // For 1205 the quotient is 12 and the remainder 5, padded to 05, so the text is 12,05.
    return QString::number(amount / 100) + u',' +
           QStringLiteral("%1").arg(amount % 100, 2, 10, QChar(u'0'));
}

}  // namespace zembra
