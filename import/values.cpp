/*
 * Turns source cells into the forms the importer stores: amounts as whole kuruş, moments as ISO
 * text, and free text as a plain ASCII key. For amounts, a scan of the column first settles what a
 * dot means there, and that style is then passed in with each cell. Text and floating amounts end
 * in the same digit-by-digit conversion, so no binary rounding enters the result. Dates try the
 * fixed forms before the ISO form, and a separate clock value may then replace the time of day.
 * Input that fits no accepted form is refused with a UserError rather than guessed at.
 */
#include "import/values.h"

#include "core/error.h"
#include "import/source.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace zembra::importer {
namespace {

constexpr qint64 MAX_AMOUNT = 999999999999;

UserError invalid_amount() {
    return UserError(QStringLiteral("Geçersiz tutar"));
}
UserError bad_decimals() {
    return UserError(QStringLiteral("Geçersiz tutar / ikiden fazla ondalık basamak"));
}
UserError ambiguous(const QString& text) {
    return UserError(QStringLiteral("Belirsiz tutar “%1”: noktanın binlik ayırıcı mı ondalık "
                                    "ayırıcı mı olduğu anlaşılamıyor; tutarı virgülle yazın "
                                    "(12.500,00 veya 12,50).")
                         .arg(text));
}

// The amount text with blanks and the lira sign removed.
QString compact(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Blanks inside the number go too, so "12 500,00 ₺" becomes "12500,00".
        if (c.isSpace() || c == QChar(0x20BA)) continue;
        out.append(c);
    }
    return out;
}

// Digits grouped by dots the way Turkish writes thousands (12.500, 1.234.567), no comma.
bool looks_grouped(const QString& text) {
    // The first group may be short but each later one needs exactly three digits: 1234.567 does
    // not match, while 0.125 does and so counts as grouped.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?[0-9]{1,3}(\\.[0-9]{3})+$"));
    return grouped.match(text).hasMatch();
}

// A single dot that cannot be a thousands separator (12.5, 1234.56).
bool looks_decimal(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]*\\.[0-9]+$"));
    return decimal.match(text).hasMatch() && !looks_grouped(text);
}

// An exact decimal number (optional sign, digits, an optional fraction and exponent) times
// 100, as whole kuruş.
qint64 exact_kurus(const QString& text) {
    // The exponent is accepted because decimal_text can write very large or small doubles that
    // way, such as 1e+15.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const auto match = number.match(text);
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    // The pattern also matches an empty string, a lone sign or a lone dot, so at least one digit
    // is required separately.
    if (!match.hasMatch() || (whole.isEmpty() && fraction.isEmpty())) {
        const QString word = text.toLower().remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        if (word == u"inf" || word == u"infinity" || word == u"nan" || word == u"snan")
            throw bad_decimals();
        throw invalid_amount();
    }
    QString digits = whole + fraction;
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    // Zero is settled before the exponent is looked at, so 0e5000 is 0 and not refused.
    if (digits.isEmpty()) return 0;
    bool ok = true;
    const qint64 exponent =
        match.captured(4).isEmpty() ? 0 : match.captured(4).left(12).toLongLong(&ok);
    // Kuruş are the digits shifted by this many places to the left (positive) or right.
    const qint64 shift = fraction.size() - 2 - exponent;
    // The bound keeps the zero padding below from building a huge string for an exponent such as
    // 1e999999.
    if (!ok || shift > 1000 || shift < -1000) throw bad_decimals();
    // Places beyond the kuruş may be dropped only when they are zeros. 12.500 has digits 12500 and
    // shift 1, giving 1250; 12.345 would lose a 5 and is refused.
    if (shift > 0) {
        // The leading digit is not zero here, so a shift past the start would lose a real digit,
        // as in 0.0001; the check also keeps the loop's index from going negative.
        if (shift > digits.size()) throw bad_decimals();
        for (qsizetype i = digits.size() - shift; i < digits.size(); ++i)
            if (digits[i] != QLatin1Char('0')) throw bad_decimals();
        digits.chop(shift);
    } else {
        // 12.5 has shift -1 and becomes 1250; 1.5e3 has shift -4 and becomes 150000.
        digits.append(QString(-shift, QLatin1Char('0')));
    }
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    // Checked before the conversion, so toLongLong cannot overflow.
    if (digits.size() > 12) throw bad_decimals();
    const qint64 kurus = digits.isEmpty() ? 0 : digits.toLongLong();
    if (kurus > MAX_AMOUNT) throw bad_decimals();
    return match.captured(1) == u"-" ? -kurus : kurus;
}

qint64 text_cents(const QString& raw, AmountStyle style) {
    QString text = compact(raw.trimmed());
    if (text.isEmpty()) return 0;
    if (text.contains(QLatin1Char(','))) {
        // A comma settles the matter whatever the style: dots are thousands and the comma is the
        // decimal mark, so 1.234,56 becomes 1234.56. A second comma leaves two dots, which
        // exact_kurus refuses.
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (looks_grouped(text)) {
        // 12.500 is 1250000 kuruş with dot_thousands but 1250 with dot_decimal, so without
        // evidence from the column it is refused.
        if (style == AmountStyle::unknown) throw ambiguous(raw.trimmed());
        if (style == AmountStyle::dot_thousands) text.remove(QLatin1Char('.'));
    }
    return exact_kurus(text);
}

std::optional<QDate> dated(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// The three fixed date forms, in the order they are tried.
std::optional<QDate> fixed_date(const QString& text) {
    static const QRegularExpression dashes(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    static const QRegularExpression dots(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    static const QRegularExpression slashes(
        QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    if (const auto m = dashes.match(text); m.hasMatch())
        if (auto date = dated(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
            return date;
    // Both forms put the day first: 05/03/2024 is 5 March. An impossible day such as 31.02.2024
    // yields no date here and is then refused by iso_date_time.
    for (const auto* form : {&dots, &slashes}) {
        if (const auto m = form->match(text); m.hasMatch())
            if (auto date =
                    dated(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()))
                return date;
    }
    return std::nullopt;
}

std::optional<QTime> clock_time(int hour, int minute, int second) {
    const QTime time(hour, minute, second);
    if (!time.isValid()) return std::nullopt;
    return time;
}

// An ISO 8601 date or date-time; a zone refuses the value.
QDateTime iso_date_time(const QString& text) {
    // Fractions of a second are accepted but not captured, so they are dropped.
    static const QRegularExpression iso(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,][0-9]+)?)?)?"
                       "(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch()) throw UserError(QStringLiteral("Geçersiz tarih"));
    const auto date = dated(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Parts left out are captured as empty strings, which toInt reads as 0; a bare date therefore
    // means midnight.
    const auto time =
        clock_time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date || !time) throw UserError(QStringLiteral("Geçersiz tarih"));
    if (!m.captured(7).isEmpty())
        throw UserError(QStringLiteral("Saat dilimli tarih desteklenmiyor"));
    return QDateTime(*date, *time);
}

QTime read_clock(const Value& clock) {
    if (clock.kind() == Value::Kind::time) return clock.as_time();
    if (clock.kind() == Value::Kind::date_time) return clock.as_date_time().time();
    static const QRegularExpression hms(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})$"));
    static const QRegularExpression hm(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
    const QString text = clock.plain().trimmed();
    // The short form has no third group, so its seconds read as 0. 24:00 matches but is no valid
    // time, and ends in the refusal below.
    for (const auto* form : {&hms, &hm}) {
        if (const auto m = form->match(text); m.hasMatch())
            if (auto time =
                    clock_time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
                return *time;
    }
    throw UserError(BAD_CLOCK.toString());
}

}  // namespace

QString decimal_text(double number) {
    // Fifteen digits hide binary noise: the sum 0.1 + 0.2 is written as 0.3, which exact_kurus
    // reads as 30 instead of refusing it for extra decimals.
    return QString::number(number, 'g', 15);
}

bool Value::blank() const {
    return absent() || (kind() == Kind::text && as_text().trimmed().isEmpty());
}

QString Value::plain() const {
    switch (kind()) {
        case Kind::absent:
            return QString();
        case Kind::whole:
            return QString::number(as_whole());
        case Kind::decimal:
            return decimal_text(as_decimal());
        case Kind::text:
            return as_text();
        case Kind::date_time:
            // stamp passes this text to iso_date_time, so the form must stay one its pattern
            // accepts. Milliseconds are lost.
            return as_date_time().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        case Kind::time:
            return as_time().toString(QStringLiteral("HH:mm:ss"));
        case Kind::boolean:
            return as_boolean() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString();
}

// Lower-cases, folds the Turkish letters to ASCII and keeps just a-z and 0-9, so "İşlem Tarihi"
// becomes "islemtarihi". Different texts can share a result, and text without such characters
// gives an empty one.
QString norm(const QString& text) {
    QString out;
    const QString lower = text.toLower();
    out.reserve(lower.size());
    for (QChar c : lower) {
        switch (c.unicode()) {
            case 0x0131:
                c = QLatin1Char('i');
                break;  // ı
            case 0x015F:
                c = QLatin1Char('s');
                break;  // ş
            case 0x011F:
                c = QLatin1Char('g');
                break;  // ğ
            case 0x00FC:
                c = QLatin1Char('u');
                break;  // ü
            case 0x00F6:
                c = QLatin1Char('o');
                break;  // ö
            case 0x00E7:
                c = QLatin1Char('c');
                break;  // ç
            default:
                break;
        }
        // Lower-casing İ yields an i and a combining dot; this filter drops the dot. Other
        // accented letters vanish as well: "Kâr" becomes "kr".
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    }
    return out;
}

AmountStyle amount_style(const Table& table, const QString& column) {
    const qsizetype index = table.columns.indexOf(column);
    if (index < 0) return AmountStyle::unknown;
    bool thousands = false;
    bool decimal = false;
    for (const Row& row : table.rows) {
        const Value cell = row.cell(index);
        // Typed numbers say nothing about how the column's text uses dots.
        if (cell.kind() != Value::Kind::text) continue;
        const QString text = compact(cell.as_text().trimmed());
        // A comma or at least two grouped dots (1.234.567) proves dot thousands. A single group
        // such as 12.500 counts for neither side, since it is the very case to be decided.
        if (text.contains(QLatin1Char(',')) ||
            (looks_grouped(text) && text.count(QLatin1Char('.')) > 1))
            thousands = true;
        else if (looks_decimal(text))
            decimal = true;
    }
    // Equal flags mean no evidence or contradictory evidence, as with 1.234,56 beside 12.5. Cells
    // that are clear by themselves can still be read under the unknown style.
    if (thousands == decimal) return AmountStyle::unknown;
    return thousands ? AmountStyle::dot_thousands : AmountStyle::dot_decimal;
}

qint64 cents(const Value& value, AmountStyle style) {
    switch (value.kind()) {
        case Value::Kind::absent:
            return 0;
        case Value::Kind::text:
            return text_cents(value.as_text(), style);
        case Value::Kind::whole:
            // Tested before multiplying, so the product cannot overflow; the largest whole amount
            // is 9999999999 lira.
            if (value.as_whole() > MAX_AMOUNT / 100 || value.as_whole() < -MAX_AMOUNT / 100)
                throw bad_decimals();
            return value.as_whole() * 100;
        case Value::Kind::decimal:
            if (!std::isfinite(value.as_decimal())) throw bad_decimals();
            // The style is not consulted, because the dot written by decimal_text is a decimal
            // point.
            return exact_kurus(decimal_text(value.as_decimal()));
        default:
            throw invalid_amount();
    }
}

QString stamp(const Value& value, const Value& clock) {
    const QString text = value.plain().trimmed();
    QDateTime moment;
    if (value.kind() == Value::Kind::time || value.kind() == Value::Kind::boolean)
        throw UserError(QStringLiteral("Geçersiz tarih"));
    // A date-time cell arrives as its plain text, matches none of the fixed forms and keeps its
    // time through the ISO branch. An absent value gives empty text and is refused there.
    if (const auto date = fixed_date(text))
        moment = QDateTime(*date, QTime(0, 0));
    else
        moment = iso_date_time(text);
    // A clock that is not blank replaces the time already read, even one the value itself carried;
    // if the clock is a date-time, its date is ignored.
    if (!clock.blank()) moment.setTime(read_clock(clock));
    return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

}  // namespace zembra::importer
