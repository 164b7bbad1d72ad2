// The figures the charts plot: bars of a period from its months, and each must give the same
// totals as the general report over the bar's days; an account's balance line, which must meet
// the statement's closing balance at every point.
#include "support/ledger_fixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <set>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Keys into the totals of a CompanyReport, so they must be spelled as the report spells them; the
// agreement test looks up both for each bar.
const QString SALES = QStringLiteral("Borçlandır");
const QString COLLECTED = QStringLiteral("Tahsilat");

QDate date(const QString& text) {
    return QDate::fromString(text, Qt::ISODate);
}

// "2024-03:100:5" is March 2024 with 1.00 of sales and 0.05 of collections.
std::vector<MonthVolume> months_of(const QStringList& texts) {
    std::vector<MonthVolume> months;
    for (const QString& text : texts) {
        // The month itself holds dashes but no colon, so "2024-03:100:5" splits into exactly three
        // parts; a row with fewer would read past the end of the list.
        const QStringList parts = text.split(u':');
        months.push_back({date(parts[0] + "-01"), parts[1].toLongLong(), parts[2].toLongLong()});
    }
    return months;
}

QString text_of(const VolumeBucket& bucket) {
    // The four texts are filled by one call, %1 to %4; each later arg takes the lowest number
    // left, so sales must come before collections.
    return QStringLiteral("%1 (%2) %3..%4 %5/%6")
        .arg(bucket.caption, bucket.axis_caption, bucket.first.toString(Qt::ISODate),
             bucket.last.toString(Qt::ISODate))
        .arg(bucket.sales)
        .arg(bucket.collections);
}

// A ledger of every kind over the 438 days before the fixture's day in two companies, with edits
// and deletions.
void random_ledger(LedgerFixture& f, quint32 seed) {
    // The same seed gives the same ledger, which lets a failing seed be run again; adding or
    // reordering a draw changes what comes after it.
    QRandomGenerator random(seed);
    const auto pick = [&](int n) { return int(random.bounded(n)); };
    // The agreement test asks for this company by id 2, so it must stay the first company added to
    // a fresh fixture.
    const qint64 second = f.service->save_company("Şube");
    for (const qint64 company : {qint64(1), second}) {
        f.service->set_active_company(company);
        std::vector<qint64> customers;
        std::vector<std::pair<qint64, qint64>> movements;  // id, customer
        for (int i = 0; i < 3; ++i) customers.push_back(f.customer(QString("Cari %1").arg(i)));
        for (int step = 0; step < 80; ++step) {
            // Days 0 to 437 after 1 January 2023 end on 13 March 2024, and hours run from 08 to
            // 19, padded to two digits to keep the text valid ISO time.
            const QString at = QDate(2023, 1, 1).addDays(pick(438)).toString(Qt::ISODate) +
                               QString("T%1:30:00").arg(8 + pick(12), 2, 10, QChar('0'));
            const QString kind = KINDS[pick(4)];
            const qint64 amount = 1 + pick(500000);
            // Steps 8, 17, 26 and so on delete, steps 6, 13, 20 and so on edit, and the rest add.
            // Step 62 fits both patterns and deletes, as that test comes first. With no movement
            // to work on, the step adds one instead.
            if (step % 9 == 8 && !movements.empty()) {
                f.service->delete_movement(movements.back().first, "Hatalı kayıt");
                movements.pop_back();
            } else if (step % 7 == 6 && !movements.empty()) {
                // The edit keeps the id and the customer but draws a new kind, amount and time, so
                // a movement can leave one month's bar for another's.
                const auto [id, owner] = movements.back();
                f.service->save_movement(owner, kind, amount, at, QString(), std::nullopt, id,
                                         true);
            } else {
                const qint64 customer = customers[size_t(pick(3))];
                movements.emplace_back(f.service->save_movement(customer, kind, amount, at,
                                                                QString(), std::nullopt, {}, true),
                                       customer);
            }
        }
    }
}

}  // namespace

class TestChartFigures : public QObject {
    Q_OBJECT

  private slots:
    void buckets_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<int>("count");
        // "index text" for the bars that show the case.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a year shows every month, empty ones too")
            << "2024-01-01"
            << "2024-12-31" << QStringList{"2024-03:100:5"} << 12
            << QStringList{"0 Oca 2024 (Oca) 2024-01-01..2024-01-31 0/0",
                           "2 Mar 2024 (Mar) 2024-03-01..2024-03-31 100/5",
                           "11 Ara 2024 (Ara) 2024-12-01..2024-12-31 0/0"};
        // volume_buckets sees month totals, not days, so it passes the 100 of February on whole
        // though the bar begins on the 15th; whoever supplies the totals must already have cut
        // them to the period.
        QTest::newRow("the first and last months are cut to the period")
            << "2024-02-15"
            << "2024-04-10" << QStringList{"2024-02:100:0", "2024-04:0:40"} << 3
            << QStringList{"0 Şub 2024 (Şub) 2024-02-15..2024-02-29 100/0",
                           "1 Mar 2024 (Mar) 2024-03-01..2024-03-31 0/0",
                           "2 Nis 2024 (Nis) 2024-04-01..2024-04-10 0/40"};
        QTest::newRow("two years are still months")
            << "2023-01-01"
            << "2024-12-31" << QStringList{} << 24
            << QStringList{"23 Ara 2024 (Ara) 2024-12-01..2024-12-31 0/0"};
        // Ten years are 120 months, too many for month bars, so the period shrinks to February to
        // April 2023. March stays as an empty bar at index 1, and the input order, April first,
        // does not matter.
        QTest::newRow("a long period narrows to the months with movements")
            << "2015-01-01"
            << "2024-12-31" << QStringList{"2023-04:0:7", "2023-02:10:0"} << 3
            << QStringList{"0 Şub 2023 (Şub) 2023-02-01..2023-02-28 10/0",
                           "2 Nis 2023 (Nis) 2023-04-01..2023-04-30 0/7"};
        // From July 2001 to December 2024 there are 282 months, so each bar takes a year. The bar
        // of 2010 adds January and December, 1+2 sales and 1+0 collections, and the first bar
        // still begins on the period's 15 June.
        QTest::newRow("years when even the movements span too long")
            << "2001-06-15"
            << "2024-12-31"
            << QStringList{"2001-07:5:0", "2010-01:1:1", "2010-12:2:0", "2024-12:0:3"} << 24
            << QStringList{"0 2001 (2001) 2001-06-15..2001-12-31 5/0",
                           "9 2010 (2010) 2010-01-01..2010-12-31 3/1",
                           "23 2024 (2024) 2024-01-01..2024-12-31 0/3"};
        QTest::newRow("a long period without movements has no bars")
            << "2001-01-01"
            << "2024-12-31" << QStringList{} << 0 << QStringList{};
        QTest::newRow("months outside the period are left out")
            << "2024-03-01"
            << "2024-03-31" << QStringList{"2024-02:9:9", "2024-04:9:9"} << 1
            << QStringList{"0 Mar 2024 (Mar) 2024-03-01..2024-03-31 0/0"};
    }
    void buckets() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, months);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        const std::vector<VolumeBucket> bars =
            volume_buckets(months_of(months), date(start), date(end));
        QCOMPARE(int(bars.size()), count);
        for (const QString& line : expected) {
            // Captions hold spaces themselves, so the line is cut at the first one: "2 Mar 2024
            // (Mar)" gives index 2 and the rest as text.
            const qsizetype space = line.indexOf(u' ');
            const size_t index = line.left(space).toULongLong();
            QCOMPARE(text_of(bars.at(index)), line.mid(space + 1));
        }
    }

    void every_bar_agrees_with_the_report_over_its_days_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void every_bar_agrees_with_the_report_over_its_days() {
        QFETCH(quint32, seed);
        LedgerFixture f;
        random_ledger(f, seed);
        // In turn: months that hold the whole ledger, a cut in mid-month at both ends, a span long
        // enough to be narrowed, and a single day.
        const std::pair<QString, QString> periods[] = {{"2023-01-01", "2024-12-31"},
                                                       {"2023-05-17", "2023-09-03"},
                                                       {"1990-01-01", "2030-12-31"},
                                                       {"2024-02-29", "2024-02-29"}};
        for (const qint64 company : {qint64(1), qint64(2)}) {
            f.service->set_active_company(company);
            for (const auto& [start, end] : periods) {
                const std::vector<VolumeBucket> bars =
                    volume_buckets(f.service->monthly_volume(start, end), date(start), date(end));
                qint64 sales = 0, collections = 0;
                for (const VolumeBucket& bar : bars) {
                    const CompanyReport report = f.service->company_report(
                        bar.first.toString(Qt::ISODate), bar.last.toString(Qt::ISODate));
                    QCOMPARE(bar.sales, report.totals[SALES]);
                    QCOMPARE(bar.collections, report.totals[COLLECTED]);
                    sales += bar.sales;
                    collections += bar.collections;
                }
                // Comparing bar by bar cannot notice a day that falls between two bars or in none,
                // so the sums must also meet the report over the whole period. With no bars both
                // sums are 0.
                const CompanyReport whole = f.service->company_report(start, end);
                QCOMPARE(sales, whole.totals[SALES]);
                QCOMPARE(collections, whole.totals[COLLECTED]);
            }
        }
    }

    void the_balance_line_meets_the_statement_at_every_point() {
        LedgerFixture f;
        random_ledger(f, 7);
        // random_ledger leaves the second company active, so its customers are the ones walked
        // through here.
        for (const Record& customer : f.service->customers()) {
            const qint64 id = customer.integer("id");
            const Records movements = f.service->movements(id);
            const std::vector<BalancePoint> points = balance_history(movements);
            // Several movements on one day share one point, hence the set of days: its size is the
            // number of points expected.
            std::set<QDate> days;
            for (const Record& m : movements) days.insert(date(m.text("occurred_at").left(10)));
            QCOMPARE(points.size(), days.size());
            for (size_t i = 0; i < points.size(); ++i) {
                if (i > 0) QVERIFY(points[i - 1].day < points[i].day);
                const QString day = points[i].day.toString(Qt::ISODate);
                // A start of 1900 lies before the first movement, so the closing balance covers
                // the customer's history up to and including the point's day.
                QCOMPARE(points[i].balance, f.service->statement(id, "1900-01-01", day).balance);
            }
            if (!points.empty()) QCOMPARE(points.back().balance, f.service->balance(id));
        }
    }
};

QTEST_GUILESS_MAIN(TestChartFigures)
#include "test_chart_figures.moc"
