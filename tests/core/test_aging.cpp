// Open amounts by lateness: the group edges, the balance self-check, and many random ledgers
// checked against a set-off computed here from the rows themselves.
#include "core/aging.h"
#include "core/ledger_figures.h"
#include "core/log.h"
#include "support/ledger_fixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <map>

using namespace zembra;
using namespace zembra::testing;
using ledger::AgeGroup;
using ledger::Aging;

namespace {

// Movement kinds as stored. In expected_of, CREDIT and COLLECTED lower a customer's balance while
// DEBIT and PAID_OUT raise it, and only DEBIT can age by a due date.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString CREDIT = QStringLiteral("Alacaklandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QString PAID_OUT = QStringLiteral("Ödeme");
// Passed straight to ledger::age and used as the centre of the random dates. The service reads the
// clock instead, so a test that needs a certain day there sets f->clock.
const QDate TODAY(2024, 3, 15);

// What the ledger should show for one customer, worked out from its live rows alone.
struct Expected {
    // Indexed like AgeGroup: 0 to 4 are the lateness groups from group_index, 5 holds undated
    // debts.
    std::array<qint64, ledger::AGE_GROUP_COUNT> open{};
    // Credit left over once every debit is covered; the sum of open minus this equals balance.
    qint64 unset_credit = 0;
    qint64 balance = 0;
};

// Index of the lateness group: days past the effective due date against the upper bounds of
// the groups, written out rather than taken from the code under test.
size_t group_index(qint64 late) {
    // Inclusive upper bounds. A debt due today is 0 days late, so it passes -1 and falls in index
    // 1; 30 stays there and 31 moves to index 2.
    const qint64 upper[] = {-1, 30, 60, 90};
    for (size_t i = 0; i < std::size(upper); ++i)
        if (late <= upper[i]) return i;
    return 4;
}

// Credits pay debits in time order: a debit is open by however much the debits up to and
// including it exceed all the customer's credits, at most its own amount.
std::map<qint64, Expected> expected_of(Database& db, qint64 company_id, const QDate& today) {
    // The left join keeps movements that have no collection state. The order decides which debit
    // is paid first, with the id settling movements of the same time. Customers without live
    // movements do not appear in the result.
    const Records rows = db.rows(
        "SELECT m.customer_id, m.kind, m.amount, m.due_date, s.postponed_to FROM movements m "
        "JOIN customers c ON c.id=m.customer_id LEFT JOIN collection_state s "
        "ON s.movement_id=m.id WHERE m.deleted_at IS NULL AND c.company_id=? "
        "ORDER BY m.customer_id, m.occurred_at, m.id",
        {company_id});
    // Credits are summed over all rows before any debit is looked at, because a later payment also
    // covers an earlier debt.
    std::map<qint64, qint64> credits;
    for (const Record& row : rows)
        if (row.text("kind") == CREDIT || row.text("kind") == COLLECTED)
            credits[row.integer("customer_id")] += row.integer("amount");
    std::map<qint64, Expected> expected;
    std::map<qint64, qint64> debits_so_far;
    for (const Record& row : rows) {
        const qint64 customer = row.integer("customer_id");
        Expected& e = expected[customer];
        const QString kind = row.text("kind");
        const qint64 amount = row.integer("amount");
        if (kind == CREDIT || kind == COLLECTED) {
            e.balance -= amount;
            continue;
        }
        e.balance += amount;
        qint64& before = debits_so_far[customer];
        // With credits of 15000 and debits of 2000, 8000, 10000 and 7000, the first two clamp to
        // 0, the third gives 10000 + 10000 - 15000 = 5000, and the fourth gives 12000, cut to its
        // own 7000. The amount must not be negative, since std::clamp needs its lower bound not
        // above its upper one.
        const qint64 open = std::clamp(before + amount - credits[customer], qint64(0), amount);
        before += amount;
        const QString due = row.text("due_date");
        // A debit of the other kind goes to the undated group even if its row carries a due date.
        if (kind == DEBIT && !due.isEmpty()) {
            // A postponement replaces the original due date entirely, whether it is earlier or
            // later.
            const QString postponed = row.text("postponed_to");
            const QDate effective =
                QDate::fromString(postponed.isEmpty() ? due : postponed, Qt::ISODate);
            e.open[group_index(effective.daysTo(today))] += open;
        } else {
            e.open[5] += open;
        }
    }
    // Needs the finished debit totals, so it runs after the row loop. Credits of 45000 against
    // debits of 27000 leave 18000.
    for (auto& [customer, e] : expected)
        e.unset_credit = std::max<qint64>(0, credits[customer] - debits_so_far[customer]);
    return expected;
}

QString day(const QDate& date) {
    return date.toString(Qt::ISODate);
}

}  // namespace

// QtTest runs each private slot as a test, wrapped in init and cleanup, and feeds it the rows of
// the slot with the same name plus _data. check_company sits in the plain private section so that
// it is not run as a test itself.
class TestAging : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

  private slots:
    // Runs before every data row as well as every test, so no ledger, clock setting or active
    // company carries over from one case to the next.
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    // Each bound is tried on both sides, for example 30 and 31, so that moving it by one day in
    // either direction fails a row.
    void group_edges_data() {
        QTest::addColumn<int>("days_late");  // days since the due date; none: undated
        QTest::addColumn<bool>("dated");
        QTest::addColumn<int>("group");
        QTest::newRow("due in ten days") << -10 << true << int(AgeGroup::NotDue);
        QTest::newRow("due tomorrow") << -1 << true << int(AgeGroup::NotDue);
        QTest::newRow("due today") << 0 << true << int(AgeGroup::Due0To30);
        QTest::newRow("1 day late") << 1 << true << int(AgeGroup::Due0To30);
        QTest::newRow("30 days late") << 30 << true << int(AgeGroup::Due0To30);
        QTest::newRow("31 days late") << 31 << true << int(AgeGroup::Late31To60);
        QTest::newRow("60 days late") << 60 << true << int(AgeGroup::Late31To60);
        QTest::newRow("61 days late") << 61 << true << int(AgeGroup::Late61To90);
        QTest::newRow("90 days late") << 90 << true << int(AgeGroup::Late61To90);
        QTest::newRow("91 days late") << 91 << true << int(AgeGroup::LateOver90);
        QTest::newRow("four years late") << 1500 << true << int(AgeGroup::LateOver90);
        QTest::newRow("undated") << 0 << false << int(AgeGroup::Undated);
    }
    void group_edges() {
        QFETCH(int, days_late);
        QFETCH(bool, dated);
        QFETCH(int, group);
        const qint64 customer = f->customer("Sınır");
        // Stays fixed while the clock moves around it. Even ten days before it, the clock is still
        // later than the movement's own date.
        const QDate due(2023, 6, 1);
        f->move(customer, DEBIT, 12345, "2023-01-02T10:00:00",
                dated ? std::optional<QString>(day(due)) : std::nullopt);
        // The clock decides, late in the evening as early in the morning.
        f->clock.set(QDateTime(due.addDays(days_late), QTime(23, 59, 59)));
        Aging expected;
        // The group number doubles as the index into open; all the other groups must stay zero for
        // the comparison to hold.
        expected.open[size_t(group)] = 12345;
        QCOMPARE(f->service->customer_aging(customer), expected);
        QCOMPARE(f->service->aging().total, expected);
        // Same day, almost 24 hours earlier: the group must depend on the calendar date alone, not
        // on elapsed hours.
        f->clock.set(QDateTime(due.addDays(days_late), QTime(0, 0, 1)));
        QCOMPARE(f->service->customer_aging(customer), expected);
        // The collection list puts the item in the same group as its shown delay.
        const ledger::CollectionList list = f->service->collection_list();
        QCOMPARE(list.aging.total, expected);
        if (dated) {
            QCOMPARE(list.items.size(), size_t(1));
            // Recomputes the group from the due date the list itself shows, so the list's items
            // and its totals cannot drift apart unnoticed.
            QCOMPARE(int(ledger::age_group(ledger::days_past_due(
                         list.items[0].text("effective_due"), due.addDays(days_late)))),
                     group);
        }
    }

    // Sets no clock, so it relies on the fixture's starting day: 2024-03-01 must be 0 to 30 days
    // past and 2024-04-01 still ahead.
    void a_postponed_debit_ages_from_its_new_date() {
        const qint64 customer = f->customer("Erteleme");
        const qint64 debit = f->move(customer, DEBIT, 5000, "2023-10-01T10:00:00", "2023-11-01");
        QCOMPARE(f->service->customer_aging(customer)[AgeGroup::LateOver90], 5000);
        f->service->collection_action(debit, "Ertele", "2024-03-01");
        QCOMPARE(f->service->customer_aging(customer)[AgeGroup::Due0To30], 5000);
        // A second postponement takes the place of the first, and the amount leaves its old group.
        f->service->collection_action(debit, "Ertele", "2024-04-01");
        QCOMPARE(f->service->customer_aging(customer)[AgeGroup::NotDue], 5000);
        // A closed follow-up leaves the debt open, and so in its group.
        f->service->collection_action(debit, "Tamamlandı");
        QCOMPARE(f->service->aging().total[AgeGroup::NotDue], 5000);
    }

    void payments_cover_the_oldest_debts_in_every_group() {
        const qint64 customer = f->customer("Karışık");
        // The oldest debit has no due date, yet it is paid first: the order follows when movements
        // occurred, not when they fall due.
        f->move(customer, PAID_OUT, 2000, "2023-01-01T09:00:00");
        f->move(customer, DEBIT, 8000, "2023-02-01T09:00:00");
        f->move(customer, DEBIT, 10000, "2023-03-01T09:00:00", "2023-12-01");
        f->move(customer, DEBIT, 7000, "2023-04-01T09:00:00", "2024-03-01");
        f->move(customer, COLLECTED, 15000, "2024-03-10T09:00:00");
        Aging expected;
        // The 15000 collected covers 2000 and 8000 in full and 5000 of the 10000, leaving 5000 of
        // the debt due 2023-12-01 and the whole 7000 due 2024-03-01.
        expected[AgeGroup::LateOver90] = 5000;
        expected[AgeGroup::Due0To30] = 7000;
        QCOMPARE(f->service->customer_aging(customer), expected);
        // Credits are now 45000 against debits of 27000, so nothing is open and 18000 is left
        // unset. The customer still appears in the result, and the balance shows the same amount
        // as negative.
        f->move(customer, CREDIT, 30000, "2024-03-11T09:00:00");
        QCOMPARE(f->service->customer_aging(customer), Aging());
        const ledger::AgingResult result = f->service->aging();
        QCOMPARE(result.customers.size(), size_t(1));
        QCOMPARE(result.customers[0].unset_credit, 18000);
        QVERIFY(result.mismatches.empty());
        QCOMPARE(f->service->balance(customer), -18000);
    }

    void aging_stays_within_the_active_company() {
        const qint64 ours = f->customer("Merkez");
        f->move(ours, DEBIT, 1000, "2024-01-01T10:00:00", "2024-02-01");
        const qint64 branch = f->service->save_company("Şube");
        // Must come before the next customer is created, since the fixture call names no company
        // and the customer has to belong to the branch.
        f->service->set_active_company(branch);
        const qint64 theirs = f->customer("Şube carisi");
        f->move(theirs, DEBIT, 700, "2024-01-01T10:00:00");
        // Asking for a customer of another company by id gives empty groups rather than that
        // customer's debt.
        QCOMPARE(f->service->customer_aging(ours), Aging());
        Aging expected;
        expected[AgeGroup::Undated] = 700;
        QCOMPARE(f->service->aging().total, expected);
        const std::vector<AgingLine> lines = f->service->aging_lines();
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].title, QStringLiteral("Şube carisi"));
        QCOMPARE(lines[0].groups, expected);
    }

    void aging_lines_skip_settled_customers_and_follow_the_code() {
        const qint64 first = f->customer("Birinci");
        const qint64 settled = f->customer("Kapanmış");
        const qint64 third = f->customer("Üçüncü");
        // The third customer's debt is entered before the first's, so lines in order of entry
        // would fail the checks below.
        f->move(third, DEBIT, 300, "2024-01-01T10:00:00", "2024-03-20");
        f->move(first, DEBIT, 100, "2024-01-01T10:00:00", "2024-01-20");
        f->move(settled, DEBIT, 200, "2024-01-01T10:00:00");
        f->move(settled, COLLECTED, 200, "2024-01-02T10:00:00");
        const std::vector<AgingLine> lines = f->service->aging_lines();
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0].title, QStringLiteral("Birinci"));
        QCOMPARE(lines[0].code, f->service->customer(first).text("code"));
        QCOMPARE(lines[0].groups[AgeGroup::Late31To60], 100);
        QCOMPARE(lines[1].title, QStringLiteral("Üçüncü"));
        QCOMPARE(lines[1].groups[AgeGroup::NotDue], 300);
    }

    // The figures of a scan that disagree with themselves are reported, logged once with the
    // customer's id, kept until a check of that customer agrees, and never stop the result.
    void a_mismatch_is_logged_and_kept_without_stopping_work() {
        QTemporaryDir logs;
        const QString log_path = logs.filePath("korva.log");
        log::attach(log_path, 1000000, 1);
        ledger::Scan scan;
        // Customer 7 has 10000 in debits and 2000 in credits, a balance of 8000, but only 6000 is
        // listed as uncovered below. Customer 9 agrees with itself: 500 owed, all of it undated.
        scan.sums[7] = {10000, 2000, "2024-01-01T10:00:00", 0, 0};
        scan.sums[9] = {500, 0, "2024-01-01T10:00:00", 500, 0};
        scan.uncovered.push_back({70, 7, 6000, QDate(2024, 3, 1).toJulianDay()});
        const ledger::AgingResult result = ledger::age(scan, {}, TODAY);
        // The disputed 6000 is still counted, 14 days late on TODAY.
        QCOMPARE(result.total[AgeGroup::Due0To30], 6000);
        QCOMPARE(result.total[AgeGroup::Undated], 500);
        QCOMPARE(result.mismatches.size(), size_t(1));
        QCOMPARE(result.mismatches[0], (ledger::AgingMismatch{7, 6000, 0, 8000}));

        ledger::AgingCheck check;
        // Taken twice on purpose: the repeat must neither add a second entry nor write a second
        // log line.
        check.take(result);
        check.take(result);
        QCOMPARE(check.mismatches().size(), size_t(1));
        QVERIFY(check.mismatches().contains(7));
        const QStringList lines = ledger::aging_check_lines(check.mismatches());
        QCOMPARE(lines,
                 (QStringList{"", "Bakiye öz denetimi uyuşmazlığı: 1 cari", "  - Cari no: 7"}));
        // A computation that did not see customer 7 keeps its mismatch; one that did clears it.
        ledger::Scan other;
        other.sums[9] = scan.sums[9];
        check.take(ledger::age(other, {}, TODAY));
        QCOMPARE(check.mismatches().size(), size_t(1));
        // 8000 now matches 10000 - 2000, so this check of customer 7 agrees and its entry is
        // dropped.
        scan.uncovered[0].remaining = 8000;
        check.take(ledger::age(scan, {}, TODAY));
        QVERIFY(check.mismatches().empty());
        QVERIFY(ledger::aging_check_lines(check.mismatches()).isEmpty());
        // Ends logging to the file before its lines are counted and before the temporary directory
        // is removed.
        log::detach();

        QFile file(log_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList logged =
            QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // One line for the whole test: the repeated take, the scan without customer 7 and the
        // clearing check log nothing more.
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged[0].contains(" WARNING "));
        // The trailing space matters: without it, customer 70 would match too.
        QVERIFY(logged[0].contains("customer 7 "));
    }

    void many_mismatches_are_counted_and_the_first_listed() {
        std::map<qint64, ledger::AgingMismatch> mismatches;
        for (qint64 id = 1; id <= 25; ++id) mismatches[id] = {id, 1, 0, 0};
        const QStringList lines = ledger::aging_check_lines(mismatches);
        // An empty line, the heading, the first 20 ids and one closing line for the other 5. Ids
        // start at lines[2], which puts id 20 at lines[21].
        QCOMPARE(lines.size(), 2 + 20 + 1);
        QCOMPARE(lines[1], QStringLiteral("Bakiye öz denetimi uyuşmazlığı: 25 cari"));
        QCOMPARE(lines[21], QStringLiteral("  - Cari no: 20"));
        QCOMPARE(lines.last(), QStringLiteral("  - … ve 5 cari daha"));
    }

    // Random ledgers across several companies, changed by every kind of write: after each
    // round the groups of every customer equal the set-off computed above from the rows, the
    // self-check finds nothing, and the collection list's items add up to the dated groups.
    void random_ledgers_data() {
        // Fixed seeds make a failure repeatable, and the row name tells which seed to run again.
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 12; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void random_ledgers() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Gives 0 to n - 1. Every choice draws from the same generator, so adding or moving a pick
        // changes the rest of that seed's ledger.
        const auto pick = [&](int n) { return int(random.bounded(n)); };
        // Both ends are included: date_near(200, 60) picks one of 261 days, from 200 before TODAY
        // to 60 after it.
        const auto date_near = [&](int back, int ahead) {
            return TODAY.addDays(pick(back + ahead + 1) - back);
        };
        std::vector<qint64> companies = {1};
        for (int i = 0, n = 1 + pick(2); i < n; ++i)
            companies.push_back(f->service->save_company(QString("Defter %1").arg(i)));
        std::map<qint64, std::vector<qint64>> customers;
        // Ids from all companies together. Deleted ones stay in here, so a later step may draw one
        // and has to skip it.
        std::vector<qint64> movements;
        for (qint64 company : companies) {
            f->service->set_active_company(company);
            for (int i = 0, n = 2 + pick(4); i < n; ++i)
                customers[company].push_back(
                    f->customer(QString("Cari %1-%2").arg(company).arg(i)));
        }
        for (int round = 0; round < 4; ++round) {
            for (int step = 0; step < 30; ++step) {
                const qint64 company = companies[size_t(pick(int(companies.size())))];
                f->service->set_active_company(company);
                const auto& own = customers[company];
                const qint64 customer = own[size_t(pick(int(own.size())))];
                const QString kind = KINDS[pick(4)];
                // From 1 to 107500, never zero.
                const qint64 amount = 1 + pick(4) * 2500 + pick(100000);
                // Whole hours from 08 to 17, so two movements can share a time and the order by id
                // comes into play.
                const QString at = date_near(400, 0).toString(Qt::ISODate) +
                                   QString("T%1:00:00").arg(8 + pick(10), 2, 10, QChar('0'));
                const std::optional<QString> due =
                    pick(3) == 0 ? std::nullopt : std::optional<QString>(day(date_near(200, 60)));
                // 0 to 5 add a movement, 6 rewrites one, 7 deletes, 8 postpones and 9 saves a
                // reminder. The reminder's amount must not reach the groups, as the expected
                // figures read movements only.
                const int action = pick(10);
                try {
                    if (action < 6 || movements.empty()) {
                        movements.push_back(f->service->save_movement(customer, kind, amount, at,
                                                                      QString(), due, {}, true));
                    } else {
                        const qint64 movement = movements[size_t(pick(int(movements.size())))];
                        const auto row = f->db->one(
                            "SELECT customer_id FROM movements WHERE id=? "
                            "AND deleted_at IS NULL",
                            {movement});
                        if (!row) continue;
                        const qint64 owner = row->integer("customer_id");
                        // The drawn movement may belong to a different company than the one picked
                        // for this step, so its owner's company is made active before the write.
                        f->service->set_active_company(
                            f->service->customer(owner).integer("company_id"));
                        // An edit may change kind, amount and date at once, turning a debit into a
                        // credit and so shifting how all the customer's other debts are covered.
                        if (action == 6)
                            f->service->save_movement(owner, kind, amount, at, QString(), due,
                                                      movement, true);
                        else if (action == 7)
                            f->service->delete_movement(movement, "Hatalı kayıt");
                        else if (action == 8)
                            f->service->collection_action(movement, "Ertele",
                                                          day(date_near(120, 30)));
                        else
                            f->service->save_reminder(owner, "Ödeme planı", QString(), at, at,
                                                      "Normal", std::nullopt, amount, true);
                    }
                } catch (const UserError&) {
                    // A postponement of a movement that is no dated debit is refused; fine.
                }
            }
            // Moves the day by -20 to +19 from TODAY, so debts change group between rounds without
            // a write. Movements dated after the new day still count on both sides.
            f->clock.set(QDateTime(TODAY.addDays(pick(40) - 20), QTime(12, 0)));
            for (qint64 company : companies) check_company(company);
        }
    }

  private:
    // Compares one company's service figures with those worked out from its rows. A failed check
    // returns from this helper only: the test is marked failed, but random_ledgers goes on with
    // the next company.
    void check_company(qint64 company) {
        f->service->set_active_company(company);
        // Read from the clock rather than TODAY, because each round has just set it to another
        // day.
        const QDate today = clock::now().date();
        const std::map<qint64, Expected> expected = expected_of(*f->db, company, today);
        const ledger::AgingResult result = f->service->aging();
        QVERIFY(result.mismatches.empty());
        QVERIFY(f->service->aging_check().mismatches().empty());
        Aging total;
        for (const auto& [customer, e] : expected) {
            const Aging groups = ledger::aging_of(result, customer);
            QCOMPARE(groups.open, e.open);
            QCOMPARE(f->service->customer_aging(customer), groups);
            // Groups worked out from movements the caller has already loaded must equal those the
            // service finds on its own.
            QCOMPARE(f->service->customer_aging(customer, f->service->movements(customer)), groups);
            // The set-off identity: open debts minus unset credit is the balance, for example 0 -
            // 18000 = -18000.
            QCOMPARE(groups.total() - e.unset_credit, f->service->balance(customer));
            QCOMPARE(e.balance, f->service->balance(customer));
            total += groups;
        }
        // Summed over the customers found in the rows, so an amount the service counts for anyone
        // else shows up here.
        QCOMPARE(result.total, total);
        const ledger::CollectionList list = f->service->collection_list();
        QCOMPARE(list.aging.total, result.total);
        Aging from_items;
        for (const Record& item : list.items)
            if (item.integer("id") > 0)
                from_items[ledger::age_group(ledger::days_past_due(
                    item.text("effective_due"), clock::now().date()))] += item.integer("remaining");
        // Copied from the result because undated debts are not summed from the items; the
        // comparison therefore tests only the five dated groups.
        from_items[AgeGroup::Undated] = result.total[AgeGroup::Undated];
        QCOMPARE(from_items, result.total);
    }
};

QTEST_GUILESS_MAIN(TestAging)
#include "test_aging.moc"
