#include "ui/charts/charts.h"

#include "core/clock.h"
#include "core/money.h"
#include "ui/typography.h"

#include <QCursor>
#include <QLocale>
#include <QToolTip>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace zembra {
namespace {

const QColor PRIMARY("#2868bc");
const QColor COLLECTED("#2a8a4a");
const QColor LATE("#be504a");
const QColor UNDATED("#a0aabc");
const QColor TEXT("#243e5c");
const QColor MUTED("#607186");
const QColor GRID("#e3e9f0");
const QColor AXIS_LINE("#dbe3ec");

QFont chart_font(int points, bool bold = false) {
    QFont font(QString::fromLatin1(FONT_FAMILY), points);
    font.setBold(bold);
    return font;
}

// A chart without the kit's default theme: white, the program's font, numbers the Turkish way.
QChart* styled_chart(QChartView& view) {
    auto* chart = new QChart;
    // The chart lies on the card or dialog it is shown in.
    chart->setBackgroundVisible(false);
    // Room on the right for the half of the last amount label that stands past the plot.
    chart->setMargins(QMargins(4, 4, 24, 4));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    chart->setTitleFont(chart_font(9));
    chart->setTitleBrush(MUTED);
    chart->legend()->setFont(chart_font(9));
    chart->legend()->setLabelColor(TEXT);
    chart->legend()->setAlignment(Qt::AlignBottom);
    view.setChart(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    view.setStyleSheet(QStringLiteral("background: transparent;"));
    return chart;
}

void style_axis(QAbstractAxis* axis, bool grid) {
    axis->setLabelsFont(chart_font(8));
    axis->setLabelsColor(MUTED);
    axis->setLinePenColor(AXIS_LINE);
    axis->setGridLineVisible(grid);
    axis->setGridLineColor(GRID);
}

// An amount axis whose labels stand on its grid lines, each in the short form.
QCategoryAxis* amount_axis() {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    style_axis(axis, true);
    return axis;
}

// The short labels of the grid lines, with as many places as keep them apart.
QStringList amount_labels(const QList<double>& lines, const QString& currency) {
    QStringList labels;
    for (int decimals = 1; decimals <= 3; ++decimals) {
        labels.clear();
        for (double line : lines)
            labels << compact_money(std::llround(line * 100.0), currency, decimals);
        if (QSet<QString>(labels.begin(), labels.end()).size() == labels.size()) break;
    }
    return labels;
}

// Enough grid lines for the chart's height: a label squeezed between two lines is cut to "…".
constexpr int MOST_LINES = 6;
// The card's line is a strip: three lines at most.
constexpr int BALANCE_LINES = 3;

// From the lowest to the highest value, zero always in sight; a label on every grid line, at
// most `most_lines` of them.
void set_amount_range(QCategoryAxis* axis, double low, double high, const QString& currency,
                      int most_lines = MOST_LINES) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (high - low < 1.0) high = low + 1.0;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    // Fewer lines: every second (or third) of the nice ones, the top raised to stay on one.
    const int nice_steps = std::max(axis->tickCount(), 2) - 1;
    const int skip = (nice_steps + most_lines - 2) / (most_lines - 1);
    const int steps = (nice_steps + skip - 1) / skip;
    if (skip > 1) {
        const double step = (axis->max() - axis->min()) / nice_steps * skip;
        axis->setRange(axis->min(), axis->min() + step * steps);
        axis->setTickCount(steps + 1);
    }
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
    QList<double> lines;
    const int count = std::max(axis->tickCount(), 2);
    for (int i = 0; i < count; ++i)
        lines << axis->min() + (axis->max() - axis->min()) * i / (count - 1);
    const QStringList labels = amount_labels(lines, currency);
    axis->setStartValue(axis->min());
    for (qsizetype i = 0; i < lines.size(); ++i) axis->append(labels[i], lines[i]);
}

// The series and its axes, made once; each update only replaces the values.
void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* horizontal,
            QAbstractAxis* vertical) {
    chart->addSeries(series);
    chart->addAxis(horizontal, Qt::AlignBottom);
    chart->addAxis(vertical, Qt::AlignLeft);
    series->attachAxis(horizontal);
    series->attachAxis(vertical);
}

void replace_values(QBarSet* set, const QList<qreal>& values) {
    set->remove(0, set->count());
    set->append(values);
}

void show_tip(QWidget* view, bool shown, const QString& text) {
    if (shown)
        QToolTip::showText(QCursor::pos(), text, view);
    else
        QToolTip::hideText();
}

}  // namespace

VolumeChart::VolumeChart(const QString& currency, QWidget* parent)
    : QChartView(parent), currency_(currency) {
    setObjectName(QStringLiteral("volume_chart"));
    QChart* chart = styled_chart(*this);
    sales_ = new QBarSet(QStringLiteral("Veresiye satış (Borçlandır)"));
    collections_ = new QBarSet(QStringLiteral("Tahsilat"));
    sales_->setColor(PRIMARY);
    collections_->setColor(COLLECTED);
    for (QBarSet* set : {sales_, collections_}) {
        set->setPen(Qt::NoPen);
        connect(set, &QBarSet::hovered, this, [this, set](bool shown, int index) {
            if (index < 0 || index >= static_cast<int>(buckets_.size())) return;
            const VolumeBucket& bucket = buckets_[static_cast<size_t>(index)];
            show_tip(this, shown,
                     bucket.caption + QStringLiteral(" · ") + set->label() + QStringLiteral(": ") +
                         money(set == sales_ ? bucket.sales : bucket.collections, currency_));
        });
    }
    auto* series = new QBarSeries;
    series->append(sales_);
    series->append(collections_);
    series->setBarWidth(0.75);
    months_ = new QBarCategoryAxis;
    style_axis(months_, false);
    amounts_ = amount_axis();
    attach(chart, series, months_, amounts_);
    show_buckets({});
}

void VolumeChart::show_buckets(const std::vector<VolumeBucket>& buckets) {
    buckets_ = buckets;
    QStringList captions;
    QList<qreal> sales, collections;
    double high = 0;
    for (const VolumeBucket& bucket : buckets) {
        captions << bucket.axis_caption;
        sales << chart_value(bucket.sales);
        collections << chart_value(bucket.collections);
        high = std::max({high, sales.last(), collections.last()});
    }
    replace_values(sales_, sales);
    replace_values(collections_, collections);
    months_->clear();
    months_->append(captions);
    set_amount_range(amounts_, 0, high, currency_);
    chart()->setTitle(buckets.empty() ? QStringLiteral("Bu dönemde hareket yok.") : QString());
}

int AgingChart::bar_of(ledger::AgeGroup group) {
    // The axis counts its categories from the bottom: the first group goes on top.
    return ledger::AGE_GROUP_COUNT - 1 - static_cast<int>(group);
}

AgingChart::AgingChart(const QString& currency, QWidget* parent)
    : QChartView(parent), currency_(currency) {
    setObjectName(QStringLiteral("aging_chart"));
    QChart* chart = styled_chart(*this);
    chart->legend()->setVisible(false);
    open_ = new QBarSet(QStringLiteral("Açık tutar"));
    open_->setColor(PRIMARY);
    open_->setPen(Qt::NoPen);
    // Selection is the bar set's only way to colour single bars: the late groups stand out.
    open_->setSelectedColor(LATE);
    connect(open_, &QBarSet::hovered, this, [this](bool shown, int bar) {
        const size_t group = static_cast<size_t>(bar_of(static_cast<ledger::AgeGroup>(bar)));
        if (group >= totals_.open.size()) return;
        show_tip(this, shown,
                 ledger::AGE_GROUP_CAPTIONS[group] + QStringLiteral(": ") +
                     money(totals_.open[group], currency_));
    });
    auto* series = new QHorizontalBarSeries;
    series->append(open_);
    series->setBarWidth(0.6);
    auto* groups = new QBarCategoryAxis;
    for (int bar = 0; bar < ledger::AGE_GROUP_COUNT; ++bar)
        groups->append(ledger::AGE_GROUP_CAPTIONS[static_cast<size_t>(
            bar_of(static_cast<ledger::AgeGroup>(bar)))]);
    style_axis(groups, false);
    amounts_ = amount_axis();
    attach(chart, series, amounts_, groups);
    show_totals({});
}

void AgingChart::show_totals(const ledger::Aging& totals) {
    totals_ = totals;
    QList<qreal> values(ledger::AGE_GROUP_COUNT);
    double high = 0;
    for (int group = 0; group < ledger::AGE_GROUP_COUNT; ++group) {
        const auto g = static_cast<ledger::AgeGroup>(group);
        values[bar_of(g)] = chart_value(totals[g]);
        high = std::max(high, chart_value(totals[g]));
    }
    replace_values(open_, values);
    for (const auto group : {ledger::AgeGroup::Due0To30, ledger::AgeGroup::Late31To60,
                             ledger::AgeGroup::Late61To90, ledger::AgeGroup::LateOver90})
        open_->selectBar(bar_of(group));
    set_amount_range(amounts_, 0, high, currency_);
    chart()->setTitle(totals.total() == 0 ? QStringLiteral("Açık borç yok.") : QString());
}

BalanceChart::BalanceChart(const QString& currency, QWidget* parent)
    : QChartView(parent), currency_(currency) {
    setObjectName(QStringLiteral("balance_chart"));
    QChart* chart = styled_chart(*this);
    chart->legend()->setVisible(false);
    chart->setTitle(QStringLiteral("Bakiye seyri"));
    line_ = new QLineSeries;
    line_->setName(QStringLiteral("Bakiye"));
    line_->setPen(QPen(PRIMARY, 2));
    connect(line_, &QLineSeries::hovered, this, [this](const QPointF& at, bool shown) {
        const QList<QPointF> plotted = line_->points();
        const auto near = std::min_element(
            plotted.begin(), plotted.end(), [&](const QPointF& a, const QPointF& b) {
                return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
            });
        if (near == plotted.end()) return;
        // Points 2k-1 and 2k are the corner and the new balance of day k.
        // A single day is drawn as a level line across it.
        const size_t index =
            std::min(static_cast<size_t>(near - plotted.begin() + 1) / 2, points_.size() - 1);
        const BalancePoint& point = points_[index];
        show_tip(this, shown,
                 point.day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" · Bakiye: ") +
                     money(point.balance, currency_));
    });
    days_ = new QDateTimeAxis;
    days_->setFormat(QStringLiteral("dd.MM.yy"));
    days_->setTickCount(6);
    style_axis(days_, false);
    amounts_ = amount_axis();
    attach(chart, line_, days_, amounts_);
    show_points({});
}

void BalanceChart::show_points(const std::vector<BalancePoint>& points) {
    points_ = points;
    QList<QPointF> plotted;
    plotted.reserve(2 * static_cast<qsizetype>(points.size()));
    double low = 0, high = 0;
    // Each day's midnight counted in whole days from the first one: asking the time zone for
    // every one of thousands of days would cost more than drawing them.
    const qint64 first_day = points.empty() ? 0 : points.front().day.toJulianDay();
    const double first_midnight =
        points.empty() ? 0 : double(points.front().day.startOfDay().toMSecsSinceEpoch());
    for (const BalancePoint& point : points) {
        const double value = chart_value(point.balance);
        const double midnight =
            first_midnight + double(point.day.toJulianDay() - first_day) * 86400000.0;
        // The balance holds until the next day with movements: a step, not a slope.
        if (!plotted.isEmpty()) plotted.append({midnight, plotted.last().y()});
        plotted.append({midnight, value});
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // An account's first day is one point, which no line joins: its balance is drawn across
    // the day instead.
    if (plotted.size() == 1) plotted.append({first_midnight + 86400000.0, plotted.first().y()});
    line_->replace(plotted);
    const QDate first = points.empty() ? clock::now().date() : points.front().day;
    const QDate last = points.empty() ? first : std::max(points.back().day, first.addDays(1));
    days_->setRange(first.startOfDay(), last.startOfDay());
    // No more labels than days: two labels within one day would repeat its date.
    days_->setTickCount(static_cast<int>(std::clamp<qint64>(first.daysTo(last) + 1, 2, 6)));
    set_amount_range(amounts_, low, high, currency_, BALANCE_LINES);
}

}  // namespace zembra
