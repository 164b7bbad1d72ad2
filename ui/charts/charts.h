#pragma once

#include "core/aging.h"
#include "core/chart_figures.h"

#include <QtCharts/QChartView>

#include <vector>

class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;

namespace zembra {

// The charts of the reports page and the customer card, in the theme's colours and font. Each
// plots amounts in the currency's units, labels its amount axis in the short form (850 B TL,
// 7,2 Mr TL) and tells the kuruş-exact figure in a tool tip.

// Sales on account against collections, a pair of bars per month (or year).
class VolumeChart : public QChartView {
    Q_OBJECT
  public:
    explicit VolumeChart(const QString& currency, QWidget* parent = nullptr);
    void show_buckets(const std::vector<VolumeBucket>& buckets);
    QBarSet* sales() const { return sales_; }
    QBarSet* collections() const { return collections_; }

  private:
    QString currency_;
    std::vector<VolumeBucket> buckets_;
    QBarSet* sales_ = nullptr;
    QBarSet* collections_ = nullptr;
    QBarCategoryAxis* months_ = nullptr;
    QCategoryAxis* amounts_ = nullptr;
};

// The open amounts by lateness, one bar per group; the late groups in the warning colour.
class AgingChart : public QChartView {
    Q_OBJECT
  public:
    explicit AgingChart(const QString& currency, QWidget* parent = nullptr);
    void show_totals(const ledger::Aging& totals);
    QBarSet* open() const { return open_; }
    // The bar that shows a group: the groups run from the top down.
    static int bar_of(ledger::AgeGroup group);

  private:
    QString currency_;
    ledger::Aging totals_;
    QBarSet* open_ = nullptr;
    QCategoryAxis* amounts_ = nullptr;
};

// One account's balance at the end of each day with movements.
class BalanceChart : public QChartView {
    Q_OBJECT
  public:
    explicit BalanceChart(const QString& currency, QWidget* parent = nullptr);
    void show_points(const std::vector<BalancePoint>& points);
    QLineSeries* line() const { return line_; }

  private:
    QString currency_;
    std::vector<BalancePoint> points_;
    QLineSeries* line_ = nullptr;
    QDateTimeAxis* days_ = nullptr;
    QCategoryAxis* amounts_ = nullptr;
};

// An amount in kuruş as the charts plot it.
inline double chart_value(qint64 cents) {
    return static_cast<double>(cents) / 100.0;
}

}  // namespace zembra
