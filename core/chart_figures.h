#pragma once

#include "core/record.h"

#include <QDate>
#include <QString>

#include <vector>

// The figures the charts plot, shaped from the same reads as the tables and lists beside them.
namespace zembra {

// Sales on account ("Borçlandır") and collections ("Tahsilat") of one calendar month.
struct MonthVolume {
    QDate month;  // its first day
    qint64 sales = 0;
    qint64 collections = 0;
    bool operator==(const MonthVolume&) const = default;
};

// One pair of bars: a month, or a year when the period holds too many months to show.
struct VolumeBucket {
    QString caption;       // "Mar 2024", or "2024" for a year
    QString axis_caption;  // "Mar": the period chosen above the chart tells the year
    // The bucket's days inside the period: a report over them gives the same totals.
    QDate first;
    QDate last;
    qint64 sales = 0;
    qint64 collections = 0;
};

// More months than this are shown by year.
inline constexpr int MAX_MONTH_BARS = 24;

// The bars of a period from its months that hold movements (in any order). Every month of the
// period, empty ones too, when it spans at most MAX_MONTH_BARS months; a longer period is first
// narrowed to the months that hold movements, and shown by year when even that is too long.
std::vector<VolumeBucket> volume_buckets(const std::vector<MonthVolume>& months, const QDate& start,
                                         const QDate& end);

// The account's balance at the end of each day with movements.
struct BalancePoint {
    QDate day;
    qint64 balance = 0;
    bool operator==(const BalancePoint&) const = default;
};

// The points of one customer's movements as the service reads them (in time order, with
// "occurred_at", "kind" and "amount"): the running balance the card's "Bakiye" column shows,
// at the last movement of each day.
std::vector<BalancePoint> balance_history(const Records& movements);

}  // namespace zembra
