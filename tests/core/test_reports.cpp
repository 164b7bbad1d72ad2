/*
 * Checks the figures the ledger service derives from movements: a customer's statement, the
 * company report with its streamed rows, the dashboard and the blacklist summary, and also the
 * date ranges behind named periods. Tests enter movements through the fixture, place some just
 * inside and just outside a boundary, and compare the results with sums worked out by hand. A
 * company report comes in two steps: company_report gives the totals and the row count, then the
 * rows are streamed to a visitor from that report object. Reports and statements follow the active
 * company, so a test that enters data for another one must switch back first.
 */
#include "core/periods.h"
#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Debits and pay-outs raise a customer's balance; credits and collections lower it. Amounts are
// whole cents and are entered without a sign, so the kind alone decides the direction.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString CREDITED = QStringLiteral("Alacaklandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QString PAID_OUT = QStringLiteral("Ödeme");
const QString RANGE_REFUSAL = QStringLiteral("Başlangıç tarihi bitişten sonra olamaz.");

// Collects the whole stream into a vector. report_rows returns a function that takes the visitor,
// and the visitor returns true to ask for the next row.
std::vector<ReportRow> streamed(Service& service, const CompanyReport& report) {
    std::vector<ReportRow> rows;
    service.report_rows(report)([&](const ReportRow& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

QStringList kinds_of(const std::vector<ReportRow>& rows) {
    QStringList kinds;
    for (const ReportRow& row : rows) kinds << row.kind;
    return kinds;
}

QList<qint64> ids_of(const std::vector<ReportRow>& rows) {
    QList<qint64> ids;
    for (const ReportRow& row : rows) ids << row.id;
    return ids;
}

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

  private slots:
    // A new fixture for each test, and for each row of a data table, so ids and sums do not depend
    // on what ran before.
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    void a_statement_across_a_period_boundary() {
        const qint64 id = f->customer("Ekstre");
        f->move(id, DEBIT, 100000, "2024-01-20T10:00:00");
        // The last second before the period, so it still belongs to the opening balance: 100000 -
        // 30000 = 70000.
        f->move(id, COLLECTED, 30000, "2024-01-31T23:59:59");
        // Midnight on the first day is already inside the period.
        const qint64 first = f->move(id, PAID_OUT, 5000, "2024-02-01T00:00:00");
        const qint64 second = f->move(id, CREDITED, 20000, "2024-02-10T09:00:00");
        const qint64 last = f->move(id, DEBIT, 7000, "2024-02-29T23:59:00");
        f->move(id, COLLECTED, 1000, "2024-03-01T00:00:00");
        // Dated inside the period but deleted, so neither the rows nor the sums may show its 999.
        const qint64 deleted = f->move(id, DEBIT, 999, "2024-02-15T10:00:00");
        f->service->delete_movement(deleted, "Yanlış giriş");

        const Statement s = f->service->statement(id, "2024-02-01", "2024-02-29");
        QCOMPARE(s.customer.text("title"), QStringLiteral("Ekstre"));
        QCOMPARE(s.start, QStringLiteral("2024-02-01"));
        QCOMPARE(s.end, QStringLiteral("2024-02-29"));
        QCOMPARE(s.opening, 70000);
        QCOMPARE(s.rows.size(), size_t(3));
        // Id, debit, credit and running balance of each row. The balance starts from the opening
        // figure: 70000 + 5000 = 75000, then - 20000 = 55000, then + 7000 = 62000.
        const QList<std::array<qint64, 4>> expected = {
            {first, 5000, 0, 75000}, {second, 0, 20000, 55000}, {last, 7000, 0, 62000}};
        // The size check above must come first: it ends the test on a mismatch, which keeps the
        // index within the expected list.
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const Record& row = s.rows[i];
            QCOMPARE(row.integer("id"), expected[i][0]);
            QCOMPARE(row.integer("debit"), expected[i][1]);
            QCOMPARE(row.integer("credit"), expected[i][2]);
            QCOMPARE(row.integer("balance"), expected[i][3]);
            QCOMPARE(row.text("username"), QStringLiteral("yonetici"));
        }
        QCOMPARE(s.debit, 12000);
        QCOMPARE(s.credit, 20000);
        QCOMPARE(s.balance, s.opening + s.debit - s.credit);
        // The current balance is 61000, as it includes the 1000 collected on 1 March, after the
        // period's end.
        QCOMPARE(s.balance, f->service->balance(id) + 1000);  // all but March's payment
    }

    void statement_edges() {
        const qint64 id = f->customer("Boş");
        // A customer without movements gets a statement of zeros and no rows, not a refusal.
        const Statement empty = f->service->statement(id, "2024-03-01", "2024-03-31");
        QCOMPARE(empty.opening, 0);
        QVERIFY(empty.rows.empty());
        QCOMPARE(empty.balance, 0);

        f->move(id, DEBIT, 500, "2024-03-04T23:59:00");
        f->move(id, DEBIT, 700, "2024-03-05T00:00:00");
        // Start and end may be the same day. It runs up to midnight, so the 23:59 debit counts and
        // the one at 00:00 on the 5th does not.
        const Statement day = f->service->statement(id, "2024-03-04", "2024-03-04");
        QCOMPARE(day.rows.size(), size_t(1));
        QCOMPARE(day.balance, 500);

        QCOMPARE(refusal_of([&] { f->service->statement(id, "2024-03-05", "2024-03-04"); }),
                 RANGE_REFUSAL);
        // The customer stays in the first company, so with another one active the service does not
        // find it, even for a valid range.
        f->service->set_active_company(f->service->save_company("Şube"));
        QCOMPARE(refusal_of([&] { f->service->statement(id, "2024-03-01", "2024-03-31"); }),
                 QStringLiteral("Cari bulunamadı."));
    }

    // The last day of a range counts whole, up to the calendar's last day.
    void range_end_bound_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("balance");
        // The day after this one has a five-digit year, and as text 10000-01-01 sorts before 2024.
        // An end bound made by adding a day would therefore lose the rows.
        QTest::newRow("end of the calendar") << "9999-12-31" << 3 << qint64(1200 - 300);
        QTest::newRow("day before the calendar's end") << "9999-12-30" << 3 << qint64(900);
        QTest::newRow("last movement's day") << "2024-03-05" << 3 << qint64(900);
        // Leaves out the collection at midnight on 5 March, so the balance is 500 + 700 = 1200.
        QTest::newRow("day before it") << "2024-03-04" << 2 << qint64(1200);
    }
    void range_end_bound() {
        QFETCH(QString, end);
        QFETCH(int, rows);
        QFETCH(qint64, balance);
        const qint64 id = f->customer("Uç");
        f->move(id, DEBIT, 500, "2024-03-01T08:00:00");
        f->move(id, DEBIT, 700, "2024-03-04T23:59:59");
        // Exactly at midnight, so it falls in or out of the range with the choice of 4 or 5 March
        // as the last day.
        f->move(id, COLLECTED, 300, "2024-03-05T00:00:00");
        const Statement s = f->service->statement(id, "2024-01-01", end);
        QCOMPARE(int(s.rows.size()), rows);
        QCOMPARE(s.balance, balance);
        QCOMPARE(s.end, end);
        // The same range goes through the company report, which must agree with the statement.
        // Nothing precedes the range, so the net difference of the period equals the customer's
        // balance.
        const CompanyReport report = f->service->company_report("2024-01-01", end);
        QCOMPARE(report.row_count, rows);
        QCOMPARE(int(streamed(*f->service, report).size()), rows);
        QCOMPARE(report.net, balance);
    }

    void a_kind_filter_narrows_the_rows_but_not_the_summary() {
        const qint64 a = f->customer("Alfa", {});
        const qint64 b = f->customer("Beta", {});
        f->move(a, DEBIT, 10000, "2024-02-01T09:00:00");
        const qint64 paid_b = f->move(b, COLLECTED, 2500, "2024-02-02T09:00:00");
        f->move(a, CREDITED, 1500, "2024-02-03T09:00:00");
        f->move(b, PAID_OUT, 400, "2024-02-04T09:00:00");
        const qint64 paid_a = f->move(a, COLLECTED, 3000, "2024-02-05T09:00:00");
        f->move(a, COLLECTED, 9999, "2024-01-31T23:59:59");  // before the period
        // Entered and deleted at once; its 77 must be missing from the rows as well as from the
        // totals.
        f->service->delete_movement(f->move(a, COLLECTED, 77, "2024-02-06T09:00:00"), "Hata");
        const qint64 other = f->service->save_company("Şube");
        f->service->set_active_company(other);
        f->move(f->customer("Başka firma"), COLLECTED, 8888, "2024-02-03T09:00:00");
        // Back to the company that owns Alfa and Beta; the 8888 entered for the other one must not
        // appear in the report.
        f->service->set_active_company(1);

        const CompanyReport report =
            f->service->company_report("2024-02-01", "2024-02-29", COLLECTED);
        QVERIFY(report.general);
        QCOMPARE(report.kind_filter, COLLECTED);
        // Of the five movements in the period two are collections. The filter limits the rows and
        // their count, while the totals below cover the four kinds.
        QCOMPARE(report.row_count, 2);
        const std::vector<ReportRow> rows = streamed(*f->service, report);
        QCOMPARE(ids_of(rows), QList<qint64>({paid_b, paid_a}));
        QCOMPARE(rows[0].customer_title, QStringLiteral("Beta"));
        QCOMPARE(rows[0].customer_code, f->service->customer(b).text("code"));
        QCOMPARE(rows[0].occurred_at, QStringLiteral("2024-02-02T09:00:00"));
        QCOMPARE(rows[0].kind, COLLECTED);
        QCOMPARE(rows[0].amount, 2500);
        QCOMPARE(
            report.totals,
            CustomerTotals({{DEBIT, 10000}, {CREDITED, 1500}, {COLLECTED, 5500}, {PAID_OUT, 400}}));
        // Debits and pay-outs less credits and collections: 10000 + 400 - 1500 - 5500 = 3400. The
        // collections are 2500 from Beta and 3000 from Alfa.
        QCOMPARE(report.net, 10000 + 400 - 1500 - 5500);
        const std::vector<std::pair<QString, qint64>> summary = {{"Toplam borçlandırılan", 10000},
                                                                 {"Toplam tahsilat", 5500},
                                                                 {"Toplam alacaklandırma", 1500},
                                                                 {"Toplam ödeme", 400},
                                                                 {"Net dönem farkı", 3400}};
        // Compared as a list of pairs, so the order of the lines and their exact labels are part
        // of the check.
        QCOMPARE(report.summary, summary);

        const CompanyReport all = f->service->company_report("2024-02-01", "2024-02-29");
        QCOMPARE(all.row_count, 5);
        QCOMPARE(kinds_of(streamed(*f->service, all)),
                 QStringList({DEBIT, COLLECTED, CREDITED, PAID_OUT, COLLECTED}));
        QCOMPARE(all.summary, summary);
        // A period without movements is a valid report with no rows and a net of 0.
        const CompanyReport none = f->service->company_report("2024-03-01", "2024-03-31");
        QCOMPARE(none.row_count, 0);
        QVERIFY(streamed(*f->service, none).empty());
        QCOMPARE(none.net, 0);
    }

    // Rows come by time, then id (a later id at the same second after an earlier one, whatever
    // the order of entry), only of the active company, and a visitor can stop the stream.
    void the_detail_rows_are_streamed_in_order() {
        const qint64 a = f->customer("Alfa", {});
        const qint64 b = f->customer("Beta", {});
        // Entered first but latest in time, so sorting by id alone would put it at the wrong end.
        const qint64 late = f->move(a, DEBIT, 300, "2024-02-03T10:00:00");
        // Shares its second with the next movement. Beta was created after Alfa, yet its row comes
        // first, because the movement's id breaks the tie and not the customer.
        const qint64 same_second_1 = f->move(b, COLLECTED, 100, "2024-02-02T08:00:00");
        const qint64 same_second_2 = f->move(a, DEBIT, 200, "2024-02-02T08:00:00");
        const qint64 early = f->move(b, PAID_OUT, 50, "2024-02-01T23:59:59");
        f->service->set_active_company(f->service->save_company("Şube"));
        f->move(f->customer("Başka firma"), DEBIT, 7777, "2024-02-02T09:00:00");
        f->service->set_active_company(1);

        const CompanyReport report = f->service->company_report("2024-02-01", "2024-02-29");
        QCOMPARE(ids_of(streamed(*f->service, report)),
                 QList<qint64>({early, same_second_1, same_second_2, late}));
        const CompanyReport debits = f->service->company_report("2024-02-01", "2024-02-29", DEBIT);
        QCOMPARE(ids_of(streamed(*f->service, debits)), QList<qint64>({same_second_2, late}));

        QList<qint64> seen;
        // The visitor returns true after the first row and false after the second, so the row that
        // stops the stream has still been delivered.
        f->service->each_report_row(report, [&](const ReportRow& row) {
            seen << row.id;
            return seen.size() < 2;
        });
        QCOMPARE(seen, QList<qint64>({early, same_second_1}));
        // A stopped stream leaves nothing behind: the next one starts again from the first row.
        QCOMPARE(ids_of(streamed(*f->service, report)).size(), 4);
    }

    // Another connection that writes while the rows are read does not change what the reader
    // gets: the stream is one view of the file.
    void a_stream_is_one_view_of_the_file() {
        const qint64 a = f->customer("Alfa", {});
        for (int day = 1; day <= 3; ++day)
            f->move(a, DEBIT, 100 * day, QStringLiteral("2024-01-0%1T10:00:00").arg(day));
        const CompanyReport report = f->service->company_report("2024-01-01", "2024-01-31");
        // A second connection to the same file, since the writes have to come from outside the
        // connection that is reading.
        Database other(f->db->path());
        int seen = 0;
        f->service->each_report_row(report, [&](const ReportRow&) {
            // Writes once, during the first row, while the other two are still to come. The insert
            // adds a row inside the report's period and the update marks the one of 3 January as
            // deleted.
            if (++seen == 1) {
                other.transaction([&](Connection& c) {
                    c.exec(
                        "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, "
                        "created_at) VALUES(?, '2024-01-20T10:00:00', ?, 999, ?, "
                        "'2024-01-20T10:00:00')",
                        {a, DEBIT, f->user_id});
                    c.exec(
                        "UPDATE movements SET deleted_at='2024-01-20T10:00:00' "
                        "WHERE occurred_at LIKE '2024-01-03%'");
                });
            }
            return true;
        });
        QCOMPARE(seen, 3);
        // A new stream does see the writes: 1, 2 and 20 January.
        QCOMPARE(int(streamed(*f->service, report).size()), 3);  // one more, one fewer
    }

    void report_refusals_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<QString>("message");
        // The end is fixed at 1 March in the test, so a start of 2 March reverses the range.
        QTest::newRow("start after end") << "2024-03-02"
                                         << "Tümü" << true << RANGE_REFUSAL;
        QTest::newRow("unknown filter") << "2024-03-01"
                                        << "Satış" << true << "Geçersiz işlem filtresi.";
        // Range and filter are valid here, which leaves the missing sign-in as the reason for the
        // refusal.
        QTest::newRow("signed out") << "2024-03-01"
                                    << "Tümü" << false << "Önce giriş yapın.";
    }
    void report_refusals() {
        QFETCH(QString, start);
        QFETCH(QString, filter);
        QFETCH(bool, signed_in);
        QFETCH(QString, message);
        if (!signed_in) f->service->sign_out();
        QCOMPARE(refusal_of([&] { f->service->company_report(start, "2024-03-01", filter); }),
                 message);
    }

    void named_periods_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // Weeks run from Monday to Sunday: 17 March 2024 is a Sunday and closes the week that
        // began on the 11th.
        QTest::newRow("week of a Sunday")
            << "Bu hafta" << QDate(2024, 3, 17) << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("week of a Monday")
            << "Bu hafta" << QDate(2024, 3, 11) << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("leap February")
            << "Bu ay" << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("today") << "Bugün" << QDate(2024, 2, 10) << QDate(2024, 2, 10)
                               << QDate(2024, 2, 10);
        QTest::newRow("year") << "Bu yıl" << QDate(2024, 2, 10) << QDate(2024, 1, 1)
                              << QDate(2024, 12, 31);
        // The invalid date stands for no day given; the range then comes from the fixture's clock,
        // 15 March.
        QTest::newRow("today by the clock")
            << "Bugün" << QDate() << QDate(2024, 3, 15) << QDate(2024, 3, 15);
    }
    void named_periods() {
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // An invalid QDate must be turned into an empty optional, as that is what makes
        // period_range use the current day.
        const auto range = period_range(name, day.isValid() ? std::optional(day) : std::nullopt);
        QCOMPARE(range.first, first);
        QCOMPARE(range.second, last);
    }
    void a_custom_period_has_no_name() {
        QCOMPARE(refusal_of([] { period_range("Özel aralık"); }),
                 QStringLiteral("Özel aralıkta başlangıç ve bitiş tarihlerini seçin."));
    }

    // Clock: 15 March 2024, 12:00.
    void the_overview_figures() {
        const qint64 owes = f->customer("Borçlu");
        const qint64 risky = f->customer("Kara", {{"blacklisted", 1}});
        const qint64 passive = f->customer("Pasif");
        const qint64 credit = f->customer("Alacaklı", {{"blacklisted", 1}});
        f->customer("Hareketsiz");
        f->move(owes, DEBIT, 30000, "2024-03-01T10:00:00", "2024-03-15");
        const qint64 late = f->move(owes, DEBIT, 20000, "2024-03-02T10:00:00", "2024-03-20");
        f->move(owes, DEBIT, 5000, "2024-03-03T10:00:00", "2024-03-14");
        // Postponing sets the due date to the date given, here from 20 March back to the 10th,
        // which moves the 20000 from ahead to overdue.
        f->service->collection_action(late, "Ertele", "2024-03-10");
        f->service->collection_action(late, "Tamamlandı");  // still counted while unpaid
        f->service->save_movement(risky, DEBIT, 8475000, "2024-03-01T10:00:00", "", std::nullopt,
                                  std::nullopt, true);
        f->move(passive, DEBIT, 1000, "2024-03-01T10:00:00");
        // Made passive after its debit was entered, so the 1000 stays on the books of a customer
        // who is no longer active.
        f->service->save_customer({{"title", "Pasif"}, {"active", 0}}, passive);
        f->move(credit, COLLECTED, 4000, "2024-03-01T10:00:00");

        // Reminders: the three automatic ones (due 09:00 on their days) and manual ones around
        // the seven-day horizon.
        f->service->save_reminder(owes, "Sınırda", "", "2024-03-22T12:00:00",
                                  "2024-03-22T12:00:00");
        // The horizon is seven days from now, 22 March at 12:00:00, and includes that second. This
        // reminder is one second later and is not counted.
        f->service->save_reminder(owes, "Sonra", "", "2024-03-22T12:00:01", "2024-03-22T12:00:01");
        const qint64 done = f->service->save_reminder(owes, "Bitti", "", "2024-03-16T09:00:00",
                                                      "2024-03-16T09:00:00");
        f->service->reminder_action(done, std::nullopt, true);

        const Dashboard d = f->service->dashboard();
        // Just the 30000 + 20000 + 5000 of the first customer; debts of blacklisted and passive
        // customers are left out.
        QCOMPARE(d.receivable, 55000);
        // What is owed to a blacklisted customer still counts, unlike what such a customer owes.
        QCOMPARE(d.payable, 4000);
        // Due on the clock's own day, so it is not overdue yet. Overdue are the postponed 20000
        // and the 5000 due on 14 March.
        QCOMPARE(d.today, 30000);
        QCOMPARE(d.overdue, 25000);
        // Three automatic reminders and the manual one exactly on the horizon; the later one and
        // the completed one stay out.
        QCOMPARE(d.reminders, 4);
        // Counts the five customers made above, including the passive one, the blacklisted ones
        // and the one without movements.
        QCOMPARE(d.customers, 5);

        const BlacklistSummary b = f->service->blacklist_summary();
        // The two blacklisted customers and the passive one. The 4000 in credit is not taken off
        // the receivable, which adds up debts alone.
        QCOMPARE(b.count, 3);
        QCOMPARE(b.receivable, 8475000 + 1000);
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
