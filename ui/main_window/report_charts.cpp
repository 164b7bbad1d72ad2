/*
 * Draws monthly sales and collections for a chosen period beside today's open amounts by lateness.
 * The period box fills the two date fields, and a refresh reads the period back from those fields,
 * so named and custom periods take the same path. The request goes to a PageRefresh with a read
 * that works on a Connection and plain values; its result comes back to show_figures, which fills
 * both charts and the totals line and tells how long they hold. The bar has to be built before the
 * dates are chosen, and the PageRefresh before the first refresh.
 */
#include "ui/main_window/report_charts.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/service.h"
#include "ui/charts/charts.h"
#include "ui/dates.h"
#include "ui/main_window/page_refresh.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

// What the charts show: the months of the period and today's open amounts by lateness.
struct ChartFigures {
    // The period travels with the figures, so show_figures lays out the months that were asked for
    // even if the date fields have been changed since.
    QDate start, end;
    std::vector<MonthVolume> months;
    ledger::AgingResult aging;
};

namespace {

// Uses nothing but its arguments, no widget and no Service. Without an active company it gives the
// period with no months and an empty aging.
ChartFigures chart_figures(Connection& c, std::optional<qint64> company, const QDate& start,
                           const QDate& end, const QDate& today) {
    ChartFigures figures{start, end, {}, {}};
    if (!company) return figures;
    figures.months =
        ledger::monthly_volume(c, *company, start.toString(Qt::ISODate), end.toString(Qt::ISODate));
    // The postponements and the aging work from this one scan. The chosen period plays no part in
    // them: open amounts are aged as of today.
    const ledger::Scan scan = ledger::scan_company(c, *company);
    figures.aging = ledger::age(scan, ledger::postponements(c, scan), today);
    return figures;
}

const QString THIS_YEAR = QStringLiteral("Bu yıl");
const QString LAST_TWELVE_MONTHS = QStringLiteral("Son 12 ay");
const QString LAST_YEAR = QStringLiteral("Geçen yıl");
const QString CUSTOM = QStringLiteral("Özel tarih aralığı");

QWidget* titled(const QString& title, QWidget* chart) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label(title, QStringLiteral("subheading")));
    layout->addWidget(chart, 1);
    return box;
}

}  // namespace

// For 15 March 2025 the last twelve months run from 1 April 2024 to 15 March 2025, and last year
// from 1 January to 31 December 2024. Any other name, the custom one included, gives the range of
// this year.
std::pair<QDate, QDate> ReportCharts::period(const QString& name, const QDate& today) {
    // Stepping back 11 months from the first of the month makes twelve calendar months with the
    // current one, which ends today.
    if (name == LAST_TWELVE_MONTHS)
        return {QDate(today.year(), today.month(), 1).addMonths(-11), today};
    if (name == LAST_YEAR) return {QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31)};
    return period_range(THIS_YEAR, today);
}

ReportCharts::ReportCharts(Service& service, const QString& currency, QWidget* parent)
    : QWidget(parent), s_(service), currency_(currency) {
    setObjectName(QStringLiteral("report_charts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(label(QStringLiteral("Grafikler"), QStringLiteral("section")));
    layout->addWidget(build_bar());
    volume_ = new VolumeChart(currency_);
    aging_ = new AgingChart(currency_);
    auto* charts = new QHBoxLayout;
    charts->setSpacing(18);
    charts->addWidget(titled(QStringLiteral("Aylık veresiye satış ve tahsilat"), volume_), 3);
    charts->addWidget(titled(QStringLiteral("Yaşlandırma: bugün açık tutarlar"), aging_), 2);
    volume_->setMinimumHeight(300);
    aging_->setMinimumHeight(300);
    layout->addLayout(charts);
    totals_ = label(QString(), QStringLiteral("subheading"));
    totals_->setObjectName(QStringLiteral("chart_totals"));
    layout->addWidget(totals_);
    figures_ = new PageRefresh<ChartFigures>(
        s_, [this](ChartFigures& figures) { return show_figures(figures); }, this);
    // Index 1 puts the busy mark between the heading and the bar, which moves down one place.
    layout->insertWidget(1, figures_->busy_mark());
    // The figures are read when the page is shown, not while the window is being built.
    choose_dates();
}

QWidget* ReportCharts::build_bar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The choice is made before the signal is connected below; a refresh at this point would find
    // no figures_ yet.
    period_ = combo({THIS_YEAR, LAST_TWELVE_MONTHS, LAST_YEAR, CUSTOM}, THIS_YEAR);
    period_->setObjectName(QStringLiteral("chart_period"));
    start_ = date_edit(clock::now().date().toString(Qt::ISODate));
    start_->setObjectName(QStringLiteral("chart_start"));
    end_ = date_edit(clock::now().date().toString(Qt::ISODate));
    end_->setObjectName(QStringLiteral("chart_end"));
    layout->addWidget(period_);
    layout->addWidget(label(QStringLiteral("Başlangıç")));
    layout->addWidget(start_);
    layout->addWidget(label(QStringLiteral("Bitiş")));
    layout->addWidget(end_);
    layout->addWidget(button(QStringLiteral("Grafiği getir"), [this] { refresh(); }));
    layout->addStretch(1);
    // The dates are set first because refresh reads the period from the date fields, not from this
    // box. Edits to the dates themselves are not connected to a refresh; they wait for the button.
    connect(period_, &QComboBox::currentIndexChanged, this, [this] {
        guarded(this, [this] {
            choose_dates();
            refresh();
        });
    });
    return bar;
}

void ReportCharts::choose_dates() {
    const bool custom = period_->currentText() == CUSTOM;
    start_->setEnabled(custom);
    end_->setEnabled(custom);
    // A custom period starts from the dates already in the fields, which are now open for editing.
    if (custom) return;
    const auto [first, last] = period(period_->currentText(), clock::now().date());
    start_->setDate(first);
    end_->setDate(last);
}

void ReportCharts::refresh() {
    const QDate start = start_->date(), end = end_->date();
    // Refused on the window's thread, before anything is read.
    s_.require_user();
    // Equal dates pass and give a period of one day.
    if (start > end) throw UserError(QStringLiteral("Başlangıç tarihi bitişten sonra olamaz."));
    // The key names the period, such as "2025-01-01|2025-03-15". Company, dates and today are
    // captured as values here, so the read does not go back to the widgets or the service.
    figures_->request(start.toString(Qt::ISODate) + u'|' + end.toString(Qt::ISODate),
                      [company = s_.company_id(), start, end, today = clock::now().date()](
                          Connection& c) { return chart_figures(c, company, start, end, today); });
}

QDateTime ReportCharts::show_figures(ChartFigures& figures) {
    s_.record_aging(figures.aging);
    const std::vector<VolumeBucket> buckets =
        volume_buckets(figures.months, figures.start, figures.end);
    volume_->show_buckets(buckets);
    // Summed from the same buckets the chart was given, so the totals line agrees with the bars.
    qint64 sales = 0, collections = 0;
    for (const VolumeBucket& bucket : buckets) {
        sales += bucket.sales;
        collections += bucket.collections;
    }
    totals_->setText(QStringLiteral("Dönem toplamı: veresiye satış %1  ·  tahsilat %2")
                         .arg(money(sales, currency_), money(collections, currency_)));
    aging_->show_totals(figures.aging.total);
    // Today's open amounts move at midnight even when the data does not.
    return QDateTime(clock::now().date().addDays(1), QTime(0, 0));
}

}  // namespace zembra
