#include "backup/iso_date.h"

#include "core/error.h"

#include <string_view>

namespace zembra::iso_date {
namespace {

// The reader works alike on Qt text and on the UTF-8 bytes of a database column; outside
// ASCII nothing is a digit or a separator, so both views give the same answers.
char16_t unit(QStringView text, qsizetype at) {
    return text[at].unicode();
}
char16_t unit(std::string_view text, qsizetype at) {
    return static_cast<unsigned char>(text[static_cast<size_t>(at)]);
}
qsizetype length(QStringView text) {
    return text.size();
}
qsizetype length(std::string_view text) {
    return static_cast<qsizetype>(text.size());
}

template <class View>
bool at_char(View text, qsizetype at, char16_t ch) {
    return at < length(text) && unit(text, at) == ch;
}

template <class View>
bool digit_at(View text, qsizetype at) {
    return at < length(text) && unit(text, at) >= u'0' && unit(text, at) <= u'9';
}

// Reads the fixed-width number at `at` and moves past it; -1 when a character is no digit.
template <class View>
int number(View text, qsizetype& at, int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        if (!digit_at(text, at)) return -1;
        value = value * 10 + (unit(text, at) - u'0');
    }
    return value;
}

// A zone of Z or ±HH:MM, or none; false when something else follows.
template <class View>
bool zone(View text, qsizetype at) {
    if (at == length(text)) return true;
    if (at_char(text, at, u'Z')) return at + 1 == length(text);
    if (!at_char(text, at, u'+') && !at_char(text, at, u'-')) return false;
    ++at;
    const int hours = number(text, at, 2);
    if (hours < 0 || hours > 23 || !at_char(text, at++, u':')) return false;
    const int minutes = number(text, at, 2);
    return minutes >= 0 && minutes < 60 && at == length(text);
}

// A time of HH[:MM[:SS[.f…]]] followed by an optional zone.
template <class View>
bool time_of_day(View text, qsizetype at, QTime& time) {
    int parts[3] = {number(text, at, 2), 0, 0};
    int milliseconds = 0;
    for (int i = 1; i < 3 && at_char(text, at, u':'); ++i) {
        ++at;
        if ((parts[i] = number(text, at, 2)) < 0) return false;
        if (i == 2 && at_char(text, at, u'.')) {
            const qsizetype start = ++at;
            for (int place = 100; at - start < 6 && digit_at(text, at); ++at, place /= 10)
                milliseconds += (unit(text, at) - u'0') * place;
            if (at == start) return false;
        }
    }
    time = QTime(parts[0], parts[1], parts[2], milliseconds);
    return parts[0] >= 0 && time.isValid() && zone(text, at);
}

template <class View>
std::optional<Moment> read(View text) {
    qsizetype at = 0;
    const int year = number(text, at, 4);
    const bool dashed = at_char(text, at++, u'-');
    const int month = number(text, at, 2);
    const bool dashed_again = at_char(text, at++, u'-');
    const int day = number(text, at, 2);
    Moment moment{QDate(year, month, day), QTime(0, 0)};
    if (year < 0 || month < 0 || day < 0 || !dashed || !dashed_again || !moment.date.isValid())
        return std::nullopt;
    if (at == length(text)) return moment;
    const bool separated = at_char(text, at, u'T') || at_char(text, at, u' ');
    if (!separated || !time_of_day(text, at + 1, moment.time)) return std::nullopt;
    return moment;
}

UserError not_a_date(const QString& text) {
    return UserError(QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"%1\".").arg(text));
}

}  // namespace

std::optional<Moment> try_parse(QStringView text) {
    return read(text);
}

std::optional<Moment> try_parse_utf8(const char* bytes, qsizetype size) {
    return read(std::string_view(bytes, static_cast<size_t>(size)));
}

Moment parse(QStringView text) {
    if (const auto moment = read(text)) return *moment;
    throw not_a_date(text.toString());
}

Moment parse_utf8(const char* bytes, qsizetype size) {
    if (const auto moment = try_parse_utf8(bytes, size)) return *moment;
    throw not_a_date(QString::fromUtf8(bytes, size));
}

}  // namespace zembra::iso_date
