#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <utility>

class QComboBox;
class QDateEdit;
class QLabel;

namespace zembra {

class AgingChart;
class Service;
class VolumeChart;
struct ChartFigures;
template <typename Result>
class PageRefresh;

// The charts of the reports page: sales on account against collections over the chosen
// period, and today's open amounts by lateness.
class ReportCharts : public QWidget {
    Q_OBJECT
  public:
    ReportCharts(Service& service, const QString& currency, QWidget* parent = nullptr);

    // Shows the figures of the chosen period and of today; the file is read again only when it,
    // the company, the period or the day changed.
    void refresh();

    // The first and last day of a named period around `today`.
    static std::pair<QDate, QDate> period(const QString& name, const QDate& today);

  private:
    QWidget* build_bar();
    void choose_dates();
    // Puts the figures on the charts; gives until when they hold.
    QDateTime show_figures(ChartFigures& figures);

    Service& s_;
    QString currency_;
    QComboBox* period_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    QLabel* totals_ = nullptr;
    VolumeChart* volume_ = nullptr;
    AgingChart* aging_ = nullptr;
    PageRefresh<ChartFigures>* figures_ = nullptr;
};

}  // namespace zembra
