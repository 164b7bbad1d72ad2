/*
 * Shapes movement figures into chart data: monthly sales and collections into bars, and one
 * customer's movements into a daily running balance. `volume_buckets` numbers months
 * consecutively, picks the range and bar length, and leaves cutting and summing to `buckets`.
 * `balance_history` is a separate single pass that relies on the order of its input.
 */
#include "core/chart_figures.h"

#include "core/service.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace zembra {
namespace {

// Numbers months without gaps across years, so differences count months: March 2024 is 2024 * 12 +
// 2 = 24290, and `month_start` turns that back into 1 March 2024.
int month_index(const QDate& day) {
    return day.year() * 12 + day.month() - 1;
}

QDate month_start(int index) {
    return QDate(index / 12, index % 12 + 1, 1);
}

QString month_text(const QDate& month, const QString& format) {
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(month, format);
}

// Buckets of `length` months (1 or 12, aligned to the calendar) from `first` to `last`, cut
// to the period's days.
std::vector<VolumeBucket> buckets(const std::map<int, MonthVolume>& by_month, int first, int last,
                                  int length, const QDate& start, const QDate& end) {
    std::vector<VolumeBucket> result;
    // For years, steps back to January: 24290 - 24290 % 12 = 24288. With length 1 nothing is
    // subtracted.
    for (int index = first - first % length; index <= last; index += length) {
        VolumeBucket bucket;
        const QDate begins = month_start(index);
        bucket.caption = length == 1 ? month_text(begins, QStringLiteral("MMM yyyy"))
                                     : QString::number(begins.year());
        bucket.axis_caption =
            length == 1 ? month_text(begins, QStringLiteral("MMM")) : bucket.caption;
        bucket.first = std::max(begins, start);
        // A period from 15 March to 10 April gives the buckets 15 to 31 March and 1 to 10 April.
        bucket.last = std::min(begins.addMonths(length).addDays(-1), end);
        for (auto m = by_month.lower_bound(index); m != by_month.end() && m->first < index + length;
             ++m) {
            bucket.sales += m->second.sales;
            bucket.collections += m->second.collections;
        }
        result.push_back(bucket);
    }
    return result;
}

}  // namespace

std::vector<VolumeBucket> volume_buckets(const std::vector<MonthVolume>& months, const QDate& start,
                                         const QDate& end) {
    std::map<int, MonthVolume> by_month;
    for (const MonthVolume& month : months) {
        const int index = month_index(month.month);
        // Compares with the first day of the start month, since months carry their first day: a
        // period starting on 15 March still takes in March.
        if (month.month < QDate(start.year(), start.month(), 1) || month.month > end) continue;
        MonthVolume& sum = by_month[index];
        sum.sales += month.sales;
        sum.collections += month.collections;
    }
    int first = month_index(start), last = month_index(end);
    if (last - first + 1 <= MAX_MONTH_BARS) return buckets(by_month, first, last, 1, start, end);
    if (by_month.empty()) return {};
    first = by_month.begin()->first;
    last = by_month.rbegin()->first;
    // For a three-year period, movements from March 2023 to June 2024 span 16 months and stay
    // monthly; a span of 25 or more goes by year.
    const int length = last - first + 1 <= MAX_MONTH_BARS ? 1 : 12;
    return buckets(by_month, first, last, length, start, end);
}

std::vector<BalancePoint> balance_history(const Records& movements) {
    std::vector<BalancePoint> points;
    if (movements.empty()) return points;
    const QStringList& columns = movements.front().columns();
    // Column positions are looked up once, on the first record, so every record must have the same
    // columns in the same order, these three included.
    const auto at = [&](const char* name) {
        return static_cast<size_t>(columns.indexOf(QLatin1String(name)));
    };
    const size_t occurred = at("occurred_at"), kind = at("kind"), amount = at("amount");
    qint64 running = 0;
    QString day_text;
    for (const Record& movement : movements) {
        const std::vector<QVariant>& v = movement.values();
        const qint64 value = v[amount].toLongLong();
        // Kinds in `POSITIVE` raise the balance and all others lower it: 1000 up and 300 down on
        // one day leave a single point of 700.
        running += POSITIVE.contains(v[kind].toString()) ? value : -value;
        // Movements come in time order: a day's text is read as a date only when it changes.
        const QString moment = v[occurred].toString();
        if (!points.empty() && QStringView(moment).left(10) == QStringView(day_text)) {
            points.back().balance = running;
            continue;
        }
        day_text = moment.left(10);
        points.push_back({QDate::fromString(day_text, Qt::ISODate), running});
    }
    return points;
}

}  // namespace zembra
