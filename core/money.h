#pragma once

#include <QString>

#include <concepts>

namespace zembra {

// Amounts are whole kuruş in a signed 64-bit integer; no amount ever passes through a
// floating-point value.
inline constexpr qint64 MAX_CENTS = 999999999999;

// Reads an amount typed in Turkish ("12.500,50", "12500,50 TL", "₺12") into kuruş.
// Refuses with a UserError carrying one of the four amount messages.
qint64 cents(const QString& text);
// A whole number is read as lira: 125 gives 12500 kuruş.
template <std::integral T>
requires(!std::same_as<T, bool>) qint64 cents(T lira) {
    return cents(QString::number(lira));
}
// Floating-point values are refused outright, never converted.
[[noreturn]] void cents(double);
[[noreturn]] void cents(float);
[[noreturn]] void cents(long double);

// Display form: 12.500,50 TL; a negative amount starts with U+2212.
QString money(qint64 amount, const QString& currency = QStringLiteral("TL"));
// Edit form of a non-negative amount: 12500,50.
QString edit_money(qint64 amount);

// Short form for little room, such as a chart's axis: 850 TL, 850 B TL, 1,5 Mn TL, 7,2 Mr TL,
// 3 Tn TL (bin, milyon, milyar, trilyon), rounded to at most `decimals` places without
// trailing zeros; a negative amount starts with U+2212.
QString compact_money(qint64 amount, const QString& currency = QStringLiteral("TL"),
                      int decimals = 1);

// Decimal digits grouped in threes from the right with ".": 1234567 gives 1.234.567.
QString group_thousands(const QString& digits);

}  // namespace zembra
