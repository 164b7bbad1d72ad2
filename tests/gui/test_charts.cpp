// The charts plot what the reports say: every bar of the reports page against the general
// report over the bar's own days, the aging bars against the service's totals, and the card's
// balance line against the statement's closing balance of each day.
#include "core/money.h"
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/charts/charts.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/report_charts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsTextItem>
#include <QToolTip>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <numeric>
#include <set>

using namespace gui_test;
using zembra::testing::LedgerFixture;

namespace {

// These words serve twice, as the kind of a movement to enter and as the key of its total in a
// report.
const QString SALES = QStringLiteral("Borçlandır");
const QString COLLECTED = QStringLiteral("Tahsilat");

// Gives yyyy-MM-dd, the form the reports take for their days; a time such as "T10:00:00" is
// appended to it for a movement.
QString iso(const QDate& day) {
    return day.toString(Qt::ISODate);
}

// Copies a bar set into a list, so that a test compares length, order and amounts in one step.
QList<double> values(const QBarSet* set) {
    QList<double> list;
    for (int i = 0; i < set->count(); ++i) list << set->at(i);
    return list;
}

// Sales, collections and returns from March 2023 to the fixture's day (15 March 2024), with a
// deleted sale and dated debts in every group of lateness.
struct Shop : LedgerFixture {
    qint64 yildiz = 0, akin = 0, empty = 0;
    Shop() {
        yildiz = customer("Yıldız Yapı");
        akin = customer("Akın Tekstil");
        empty = customer("Yeni Cari");
        // Thirteen rounds, from 3 March 2023 to 3 March 2024. The first sale grows by 1234 each
        // month, from 100000 to 114808, so a bar drawn in the wrong month shows a wrong amount.
        for (int month = 0; month < 13; ++month) {
            const QDate day = QDate(2023, 3, 3).addMonths(month);
            const QString at = iso(day) + "T10:00:00";
            move(yildiz, SALES, 100000 + month * 1234, at, iso(day.addDays(30)));
            move(akin, SALES, 55000, iso(day.addDays(9)) + "T09:00:00");
            // Collections fall in every second month, seven in all, so some months have sales but
            // no collection.
            if (month % 2 == 0)
                move(yildiz, COLLECTED, 60000 + month, iso(day.addDays(2)) + "T16:00:00");
            if (month % 3 == 0) move(akin, "Alacaklandır", 7000, iso(day.addDays(4)) + "T11:00:00");
            move(yildiz, SALES, 10000, iso(day) + "T18:00:00");  // a second movement that day
        }
        // Large enough to stand out in the February bar if the chart counted a deleted sale that
        // the report leaves out.
        const qint64 wrong = move(akin, SALES, 999999, "2024-02-20T10:00:00");
        service->delete_movement(wrong, "Hatalı kayıt");
    }
};

// Opens the reports page and keeps its charts at hand. The chart pointers belong to the window, so
// they are good only as long as this object lives.
struct ReportsPage {
    std::unique_ptr<MainWindow> window;
    ReportCharts* charts = nullptr;
    VolumeChart* volume = nullptr;
    AgingChart* aging = nullptr;

    explicit ReportsPage(Service& service) : window(std::make_unique<MainWindow>(service)) {
        window->show();
        window->navigate(4);
        charts = window->findChild<ReportCharts*>();
        volume = window->findChild<VolumeChart*>();
        aging = window->findChild<AgingChart*>();
    }
    // Selects by the visible text, which has to match an entry of the box for the period to
    // change.
    void choose(const QString& period) {
        named<QComboBox>(*charts, "chart_period")->setCurrentText(period);
    }
};

}  // namespace

class TestCharts : public QObject {
    Q_OBJECT
    std::unique_ptr<Shop> shop;

  private slots:
    void initTestCase() { prepare(); }
    // A new ledger for each test and each data row, because some tests add customers and movements
    // of their own.
    void init() { shop = std::make_unique<Shop>(); }
    // Windows and cards are local to the tests, so they are gone before the service they refer to
    // is released here.
    void cleanup() { shop.reset(); }

    // With 15 March 2024 as today, the rows cover a year that runs on past today, twelve months
    // whose last one is cut short, and a year whose first two months have no movements.
    void every_bar_is_the_report_of_its_month_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("this year") << "Bu yıl" << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("last twelve months")
            << "Son 12 ay" << QDate(2023, 4, 1) << QDate(2024, 3, 15);
        QTest::newRow("last year") << "Geçen yıl" << QDate(2023, 1, 1) << QDate(2023, 12, 31);
    }
    void every_bar_is_the_report_of_its_month() {
        QFETCH(QString, period);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        ReportsPage page(*shop->service);
        page.choose(period);
        QList<double> sales, collections;
        for (QDate month = first; month <= last; month = month.addMonths(1)) {
            // The day before the next month's first is the month's last, 29 February for February
            // 2024. The earlier of the two dates then stops March 2024 at the 15th for the last
            // twelve months.
            const QDate end = std::min(last, month.addMonths(1).addDays(-1));
            const CompanyReport report = shop->service->company_report(iso(month), iso(end));
            sales << chart_value(report.totals[SALES]);
            collections << chart_value(report.totals[COLLECTED]);
        }
        QCOMPARE(values(page.volume->sales()), sales);
        QCOMPARE(values(page.volume->collections()), collections);
        // Without this, an empty chart beside reports full of zeros would pass.
        QVERIFY(std::any_of(sales.begin(), sales.end(), [](double v) { return v > 0; }));
        // One report over the whole period, asked separately, so the line of totals is not merely
        // checked against the sum of the bars.
        const CompanyReport whole = shop->service->company_report(iso(first), iso(last));
        QCOMPARE(named<QLabel>(*page.charts, "chart_totals")->text(),
                 QStringLiteral("Dönem toplamı: veresiye satış %1  ·  tahsilat %2")
                     .arg(money(whole.totals[SALES]), money(whole.totals[COLLECTED])));
    }

    void a_long_chosen_period_shows_the_months_that_have_movements() {
        ReportsPage page(*shop->service);
        page.choose("Özel tarih aralığı");
        named<QDateEdit>(*page.charts, "chart_start")->setDate(QDate(2000, 1, 1));
        named<QDateEdit>(*page.charts, "chart_end")->setDate(QDate(2024, 3, 15));
        QVERIFY(click(*page.charts, "Grafiği getir"));
        // March 2023 to March 2024.
        QCOMPARE(page.volume->sales()->count(), 13);
        // In March 2023 there are three sales, 100000, 10000 and 55000, together 165000, so the
        // first bar stands at 1650.
        const CompanyReport march = shop->service->company_report("2023-03-01", "2023-03-31");
        QCOMPARE(page.volume->sales()->at(0), chart_value(march.totals[SALES]));
        const CompanyReport whole = shop->service->company_report("2000-01-01", "2024-03-15");
        const QList<double> plotted = values(page.volume->sales());
        // The period spans 291 months and 13 are drawn. Equal sums show that the months left out
        // held no sales.
        QCOMPARE(std::accumulate(plotted.begin(), plotted.end(), 0.0),
                 chart_value(whole.totals[SALES]));
    }

    void the_aging_bars_are_the_services_totals() {
        ReportsPage page(*shop->service);
        const ledger::Aging totals = shop->service->aging().total;
        // Guards the loop below, which would also pass if every group were zero.
        QVERIFY(totals.total() > 0);
        for (int group = 0; group < ledger::AGE_GROUP_COUNT; ++group) {
            const auto g = static_cast<ledger::AgeGroup>(group);
            // A bar's position need not be the group's number, so the chart is asked where it put
            // each group.
            const int bar = AgingChart::bar_of(g);
            QCOMPARE(page.aging->open()->at(bar), chart_value(totals[g]));
            // The late groups stand out.
            QCOMPARE(page.aging->open()->isBarSelected(bar), group >= 1 && group <= 4);
        }
        // The loop looks only at the bars it knows of; the count makes sure there is no further
        // one.
        QCOMPARE(page.aging->open()->count(), ledger::AGE_GROUP_COUNT);
    }

    void the_card_line_meets_the_statement_each_day() {
        CustomerDetail card(nullptr, *shop->service, shop->yildiz);
        card.show();
        auto* chart = card.findChild<BalanceChart*>();
        QVERIFY(chart && chart->isVisible());
        // A step per day with movements: the day before's balance, then the day's own.
        const auto check = [&] {
            const QList<QPointF> points = chart->line()->points();
            // The set sorts the days and merges movements of the same day. This customer has 13
            // sale days and 7 collection days, so 20 days give 39 points.
            std::set<QDate> days;
            for (const Record& m : shop->service->movements(shop->yildiz))
                days.insert(QDate::fromString(m.text("occurred_at").left(10), Qt::ISODate));
            QCOMPARE(points.size(), qsizetype(2 * days.size() - 1));
            auto day = days.begin();
            double before = 0;
            for (qsizetype i = 0; i < points.size(); i += 2, ++day) {
                // Starting in 1900 takes in every movement, so the closing balance is the
                // customer's whole balance at the end of that day.
                const double balance = chart_value(
                    shop->service->statement(shop->yildiz, "1900-01-01", iso(*day)).balance);
                QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(points[i].x())).date(), *day);
                QCOMPARE(points[i].y(), balance);
                // The point between two days has the new day's time and the old balance, which
                // makes the line run level and then step. Balances of 10 and 15 give three points:
                // 10 on the first day, then 10 and 15 on the second.
                if (i > 0) QCOMPARE(points[i - 1], QPointF(points[i].x(), before));
                before = balance;
            }
            QCOMPARE(points.last().y(), chart_value(shop->service->balance(shop->yildiz)));
        };
        check();
        // The last movement before this was on 5 March, so refresh() must add a new day, and with
        // it two points.
        shop->move(shop->yildiz, COLLECTED, 123456, "2024-03-15T11:00:00");
        card.refresh();
        check();
    }

    void a_card_without_movements_shows_no_line() {
        CustomerDetail card(nullptr, *shop->service, shop->empty);
        // The card has to be shown, or the chart would count as invisible whatever it holds.
        card.show();
        QVERIFY(!card.findChild<BalanceChart*>()->isVisible());
    }

    // An account's first day: its balance drawn across the day, and each date under the
    // plot once.
    void a_cards_first_day_shows_its_balance_and_distinct_dates() {
        const qint64 fresh = shop->customer("Bugün Açılan");
        shop->move(fresh, SALES, 250000, "2024-03-15T09:30:00");
        CustomerDetail card(nullptr, *shop->service, fresh);
        card.show();
        auto* chart = card.findChild<BalanceChart*>();
        QVERIFY(chart->isVisible());
        const QList<QPointF> points = chart->line()->points();
        // One point per day and a step between days would leave a single point here, which draws
        // no line. A second one at the same height carries the balance across the day.
        QCOMPARE(points.size(), 2);
        QVERIFY(points[1].x() > points[0].x());
        QCOMPARE(points[0].y(), 2500.0);
        QCOMPARE(points[1].y(), 2500.0);
        auto* days = qobject_cast<QDateTimeAxis*>(chart->chart()->axes(Qt::Horizontal).first());
        QVERIFY(days);
        QStringList labels;
        const qint64 from = days->min().toMSecsSinceEpoch(), to = days->max().toMSecsSinceEpoch();
        // The axis holds only its range, its number of ticks and a format, so the dates are worked
        // out as it spaces them: five ticks stand at 0, 1/4, 1/2, 3/4 and the end of the range.
        for (int i = 0; i < days->tickCount(); ++i)
            labels << QDateTime::fromMSecsSinceEpoch(from +
                                                     (to - from) * i / (days->tickCount() - 1))
                          .toString(days->format());
        // A set drops repeats, so equal sizes mean that no date is written twice.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        QVERIFY(labels.contains("15.03.24"));
    }

    // Balances of billions: the amount axis in the short form, the exact figure in the tip.
    void billions_read_short_on_the_axis_and_exact_in_the_tip() {
        const qint64 big = shop->customer("Büyük Toptan");
        shop->move(big, SALES, 720000000000, "2024-03-01T10:00:00");
        shop->move(big, SALES, 123456789, "2024-03-10T10:00:00");
        CustomerDetail card(nullptr, *shop->service, big);
        card.show();
        auto* chart = card.findChild<BalanceChart*>();
        auto* amounts = qobject_cast<QCategoryAxis*>(chart->chart()->axes(Qt::Vertical).first());
        QVERIFY(amounts);
        const QStringList labels = amounts->categoriesLabels();
        QVERIFY(labels.size() >= 2);
        QCOMPARE(labels.first(), QStringLiteral("0 TL"));
        for (const QString& label : labels.mid(1)) {
            QVERIFY2(label.endsWith(" Mr TL"), qPrintable(label));
            QVERIFY2(label.size() <= 10, qPrintable(label));
        }
        // Drawn whole, not cut to "…" for want of room.
        QTRY_VERIFY([&] {
            // Reads the texts that are really in the scene, where a shortened label would differ
            // from its full form. The check is repeated for a while, since the layout may settle
            // only after further events.
            QStringList drawn;
            for (QGraphicsItem* item : chart->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                    drawn << text->toPlainText();
            return std::all_of(labels.begin(), labels.end(),
                               [&](const QString& label) { return drawn.contains(label); });
        }());
        // Each label stands on its own grid line.
        QCOMPARE(amounts->endValue(labels.first()), amounts->min());
        // Together with the first label at the minimum, this ties the labels to both ends of the
        // axis.
        QCOMPARE(amounts->endValue(labels.last()), amounts->max());

        // The signal is sent by hand in place of a mouse move; true means that the pointer has
        // come onto the point.
        emit chart->line()->hovered(chart->line()->points().last(), true);
        QCOMPARE(QToolTip::text(), QStringLiteral("10.03.2024 · Bakiye: 7.201.234.567,89 TL"));
    }
};

QTEST_MAIN(TestCharts)
#include "test_charts.moc"
