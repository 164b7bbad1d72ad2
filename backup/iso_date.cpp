#include "backup/iso_date.h"

#include "core/error.h"

namespace zembra::iso_date {
namespace {

UserError not_a_date(QStringView text) {
    return UserError(QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"%1\".").arg(text));
}

// Reads the fixed-width number at `at` and moves past it; -1 when a character is no digit.
int number(QStringView text, qsizetype& at, int digits) {
    if (at + digits > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        const char16_t ch = text[at].unicode();
        if (ch < u'0' || ch > u'9') return -1;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

bool at_char(QStringView text, qsizetype at, char16_t ch) {
    return at < text.size() && text[at].unicode() == ch;
}

// A zone of Z or ±HH:MM, or none; false when something else follows.
bool zone(QStringView text, qsizetype& at) {
    if (at == text.size()) return true;
    if (at_char(text, at, u'Z')) return ++at == text.size();
    if (!at_char(text, at, u'+') && !at_char(text, at, u'-')) return false;
    ++at;
    const int hours = number(text, at, 2);
    if (hours < 0 || hours > 23 || !at_char(text, at++, u':')) return false;
    const int minutes = number(text, at, 2);
    return minutes >= 0 && minutes < 60 && at == text.size();
}

// A time of HH[:MM[:SS[.f…]]] followed by an optional zone.
bool time_of_day(QStringView text, qsizetype at, QTime& time) {
    int parts[3] = {number(text, at, 2), 0, 0};
    int milliseconds = 0;
    for (int i = 1; i < 3 && at_char(text, at, u':'); ++i) {
        ++at;
        if ((parts[i] = number(text, at, 2)) < 0) return false;
        if (i == 2 && at_char(text, at, u'.')) {
            const qsizetype start = ++at;
            while (at - start < 6 && at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
            if (at == start) return false;
            milliseconds = text.mid(start, 3).toString().leftJustified(3, u'0').toInt();
        }
    }
    time = QTime(parts[0], parts[1], parts[2], milliseconds);
    return parts[0] >= 0 && time.isValid() && zone(text, at);
}

}  // namespace

Moment parse(QStringView text) {
    qsizetype at = 0;
    const int year = number(text, at, 4);
    const bool dashed = at_char(text, at++, u'-');
    const int month = number(text, at, 2);
    const bool dashed_again = at_char(text, at++, u'-');
    const int day = number(text, at, 2);
    Moment moment{QDate(year, month, day), QTime(0, 0)};
    if (year < 0 || month < 0 || day < 0 || !dashed || !dashed_again || !moment.date.isValid())
        throw not_a_date(text);
    if (at == text.size()) return moment;
    const bool separated = at_char(text, at, u'T') || at_char(text, at, u' ');
    if (!separated || !time_of_day(text, at + 1, moment.time)) throw not_a_date(text);
    return moment;
}

}  // namespace zembra::iso_date
