// The overview computed in one pass, the amount that settles a collection item, and the stamp
// that tells whether the data file changed.
#include "core/data_stamp.h"
#include "core/ledger_figures.h"
#include "core/overview.h"
#include "support/ledger_fixture.h"

#include <QtTest>

#include <map>

#include <sqlite3.h>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Movement kinds as stored in the ledger. In the amount_to_clear() rows DEBIT and PAID_OUT raise
// what the customer owes, while CREDITED and COLLECTED lower it.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString CREDITED = QStringLiteral("Alacaklandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QString PAID_OUT = QStringLiteral("Ödeme");

// The separate queries that the one pass replaces must agree with it.
void compare_with_separate_queries(Service& service, const Overview& overview) {
    // A failing QCOMPARE returns from this helper alone, so the calling test records the failure
    // and still runs its remaining lines.
    const Dashboard expected = service.dashboard();
    QCOMPARE(overview.figures.receivable, expected.receivable);
    QCOMPARE(overview.figures.payable, expected.payable);
    QCOMPARE(overview.figures.today, expected.today);
    QCOMPARE(overview.figures.overdue, expected.overdue);
    QCOMPARE(overview.figures.reminders, expected.reminders);
    QCOMPARE(overview.figures.customers, expected.customers);
    const BlacklistSummary blacklist = service.blacklist_summary();
    QCOMPARE(overview.blacklist.count, blacklist.count);
    QCOMPARE(overview.blacklist.receivable, blacklist.receivable);
}

}  // namespace

// The tests write through the service of a LedgerFixture and then read the results back. Dates in
// them are chosen around the fixture's clock, which stands at noon on 15 March 2024 unless a test
// sets it, so moving that start would change which rows are late, due or ahead.
class TestOverview : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

  private slots:
    // QtTest calls init() and cleanup() around every test function and every data row, so ids,
    // customers and a changed clock do not carry over.
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    // Clock: 15 March 2024, 12:00.
    void one_pass_gives_the_figures_and_the_due_rows() {
        const qint64 owes = f->customer("Borçlu");
        const qint64 risky = f->customer("Kara", {{"blacklisted", 1}});
        const qint64 passive = f->customer("Pasif");
        const qint64 credit = f->customer("Alacaklı", {{"blacklisted", 1}});
        const qint64 due_today = f->move(owes, DEBIT, 30000, "2024-03-01T10:00:00", "2024-03-15");
        const qint64 closed = f->move(owes, DEBIT, 20000, "2024-03-02T10:00:00", "2024-03-20");
        const qint64 late = f->move(owes, DEBIT, 5000, "2024-03-03T10:00:00", "2024-03-14");
        f->move(owes, DEBIT, 7000, "2024-03-04T10:00:00", "2024-03-16");  // tomorrow: not listed
        // The follow-up is put off from 20 March to 10 March and then closed. The new date must
        // survive the closing, since the checks below expect it as the effective due date.
        f->service->collection_action(closed, "Ertele", "2024-03-10");
        f->service->collection_action(closed, "Tamamlandı");
        f->service->save_movement(risky, DEBIT, 8475000, "2024-03-01T10:00:00", "", std::nullopt,
                                  std::nullopt, true);
        f->move(passive, DEBIT, 1000, "2024-03-01T10:00:00");
        // The debt is entered first and the customer made passive afterwards; it still has to show
        // up in the blacklist sums.
        f->service->save_customer({{"title", "Pasif"}, {"active", 0}}, passive);
        // A collection without any debt leaves this blacklisted customer in credit, to check that
        // a negative balance is not taken off the receivable.
        f->move(credit, COLLECTED, 4000, "2024-03-01T10:00:00");
        const qint64 soon =
            f->service->save_reminder(owes, "Ara", "", "2024-03-21T10:00:00", "2024-03-21T10:00:00",
                                      "Normal", std::nullopt, 12300);
        f->service->save_reminder(owes, "Sonra", "", "2024-03-25T10:00:00", "2024-03-25T10:00:00");

        const Overview overview = f->service->overview();
        compare_with_separate_queries(*f->service, overview);
        // Two customers carry the blacklisted flag, and the third is the passive one, who was not
        // flagged.
        QCOMPARE(overview.blacklist.count, 3);
        // The customer in credit is counted above but adds nothing here, or the sum would be 4000
        // lower.
        QCOMPARE(overview.blacklist.receivable, 8475000 + 1000);

        // Oldest due date first; a closed follow-up still listed as such.
        QCOMPARE(overview.collections.size(), size_t(3));
        QCOMPARE(overview.collections[0].item_id, closed);
        QVERIFY(overview.collections[0].done);
        // Lateness runs from the postponed date: 10 to 15 March is 5 days. Counted from the
        // original 20 March the row would not be late at all.
        QCOMPARE(overview.collections[0].late_days, 5);
        QCOMPARE(overview.collections[0].effective_due, QStringLiteral("2024-03-10"));
        QCOMPARE(overview.collections[1].item_id, late);
        QCOMPARE(overview.collections[1].late_days, 1);
        QCOMPARE(overview.collections[2].item_id, due_today);
        // Nothing was credited to this customer, so the whole debit is still open.
        QCOMPARE(overview.collections[2].remaining, 30000);
        QCOMPARE(overview.collections[2].title, QStringLiteral("Borçlu"));
        QCOMPARE(overview.collections[2].customer_id, owes);

        // The automatic reminders of 14 and 15 March are due, 20 and 16 March approach, and
        // the manual one of 21 March too; 25 March is beyond the week.
        QStringList titles;
        for (const ComingReminder& r : overview.reminders) titles << r.title;
        QCOMPARE(overview.reminders.size(), size_t(overview.figures.reminders));
        QVERIFY(titles.contains("Ara"));
        QVERIFY(!titles.contains("Sonra"));
        for (const ComingReminder& r : overview.reminders) {
            // Both sides are ISO texts of the same layout, so comparing them as strings follows
            // time order. A reminder whose moment is exactly now counts as due.
            QCOMPARE(r.due, r.notify_at <= QStringLiteral("2024-03-15T12:00:00"));
            if (r.id == soon) {
                QCOMPARE(r.expected_amount, std::optional<qint64>(12300));
                QCOMPARE(r.customer_title, QStringLiteral("Borçlu"));
            }
        }
        // The attention list has one entry for each collection and each reminder, so nothing is
        // left out or merged.
        QCOMPARE(overview.attention.size(),
                 overview.collections.size() + overview.reminders.size());
        // The next change by time alone: midnight, before the reminder of 16 March 09:00.
        QCOMPARE(overview.valid_until, QDateTime(QDate(2024, 3, 16), QTime(0, 0)));
    }

    // Debts and payment plans due today with their follow-up open, whatever way they came to
    // today; the collections page's "Bugün" sums the same.
    void to_collect_today_is_one_figure() {
        const qint64 owes = f->customer("Borçlu");
        const auto plan = [&](qint64 expected, const QString& event_at) {
            // Collection items share one number space: movements go by their id and payment plans
            // by the negated id of their reminder. The minus lets the result go straight into
            // collection_action().
            return -f->service->save_reminder(owes, "Ödeme sözü", "", event_at, event_at, "Normal",
                                              std::nullopt, expected, true);
        };
        // The amounts double from row to row, so a wrong total shows which rows slipped in or fell
        // out: 87000 instead of 85000 would mean the closed 2000 was counted.
        f->move(owes, DEBIT, 1000, "2024-03-01T10:00:00", "2024-03-15");
        const qint64 closed = f->move(owes, DEBIT, 2000, "2024-03-01T11:00:00", "2024-03-15");
        f->service->collection_action(closed, "Tamamlandı");
        plan(4000, "2024-03-15T15:00:00");
        const qint64 closed_plan = plan(8000, "2024-03-15T16:00:00");
        f->service->collection_action(closed_plan, "Tamamlandı");
        // Due on 1 March and put off to today, so it belongs to today's figure; the next debt goes
        // the other way, from today to tomorrow, and leaves it.
        const qint64 moved_here = f->move(owes, DEBIT, 16000, "2024-03-01T12:00:00", "2024-03-01");
        f->service->collection_action(moved_here, "Ertele", "2024-03-15");
        const qint64 moved_away = f->move(owes, DEBIT, 32000, "2024-03-01T13:00:00", "2024-03-15");
        f->service->collection_action(moved_away, "Ertele", "2024-03-16");
        // A payment plan can be postponed like a debt, and its new date counts in the same way.
        f->service->collection_action(plan(64000, "2024-03-02T10:00:00"), "Ertele", "2024-03-15");
        plan(128000, "2024-03-14T10:00:00");  // yesterday: late, not today

        const qint64 expected = 1000 + 4000 + 16000 + 64000;
        // The same total has to come out of three routes: summing the collection rows, the
        // dashboard and the overview.
        QCOMPARE(ledger::to_collect_today(f->service->collections(true, true), QDate(2024, 3, 15)),
                 expected);
        QCOMPARE(f->service->dashboard().today, expected);
        const Overview overview = f->service->overview();
        QCOMPARE(overview.figures.today, expected);
        compare_with_separate_queries(*f->service, overview);
    }

    // Far more late debts than any page held before: every row is kept, today's work on top,
    // older days below it, the reminders still ahead last.
    void every_row_is_kept_with_todays_work_first() {
        const qint64 id = f->customer("Çok borçlu");
        // 201 late debits of another customer, written as an import would (without reminders),
        // on 100 days of 2023, the first day holding three.
        const qint64 old_customer = f->customer("Eski borçlu");
        // Keyed by ISO date, so the map runs from the oldest day to the newest. Within a day the
        // ids keep their order of insertion.
        std::map<QString, QStringList> late_by_day;
        f->db->transaction([&](Connection& c) {
            for (int i = 0; i < 201; ++i) {
                // i % 100 spreads 201 rows over 1 January to 10 April 2023: i = 0, 100 and 200
                // share the first day, and the other 99 days get two rows each.
                const QString due = QDate(2023, 1, 1).addDays(i % 100).toString(Qt::ISODate);
                const qint64 item = c.insert(
                    "INSERT INTO movements(customer_id, occurred_at, kind, amount, due_date, "
                    "user_id, created_at) VALUES(?, '2022-12-01T10:00:00', ?, 100, ?, ?, 'x')",
                    {old_customer, DEBIT, due, f->user_id});
                // The prefixes c and r keep collection ids and reminder ids apart, since the two
                // kinds are numbered separately and could meet in one list.
                late_by_day[due] << QStringLiteral("c") + QString::number(item);
            }
        });
        const qint64 today = f->move(id, DEBIT, 5000, "2024-03-01T10:00:00", "2024-03-15");
        const qint64 yesterday = f->move(id, DEBIT, 700, "2024-03-01T11:00:00", "2024-03-14");
        const auto reminder = [&](const char* title, const char* at) {
            return QStringLiteral("r") +
                   QString::number(f->service->save_reminder(id, title, "", at, at));
        };
        const auto automatic = [&](qint64 movement) {
            // Saving a dated debit through f->move() also creates a reminder tied to the movement;
            // this finds it by that link.
            return QStringLiteral("r") +
                   QString::number(
                       f->count("SELECT id FROM reminders WHERE movement_id=?", {movement}));
        };
        // With the clock at noon, the reminders of 11:00 and 08:00 have passed and the one of
        // 15:00 is still ahead, though on the same day. They are saved out of time order, so the
        // expected order cannot come from the ids.
        const QString now_due = reminder("Şimdi", "2024-03-15T11:00:00");
        const QString morning = reminder("Sabah", "2024-03-15T08:00:00");
        const QString old = reminder("Eski", "2023-01-01T10:00:00");
        const QString soon = reminder("Yakında", "2024-03-18T10:00:00");
        const QString later_today = reminder("Öğleden sonra", "2024-03-15T15:00:00");

        const Overview overview = f->service->overview();
        compare_with_separate_queries(*f->service, overview);
        // The 201 imported debts and the two dated debits entered through the service.
        QCOMPARE(overview.collections.size(), size_t(203));
        QCOMPARE(overview.reminders.size(), size_t(overview.figures.reminders));
        // Five reminders saved by hand and the two automatic ones of today's and yesterday's
        // debit; the imported rows bring none.
        QCOMPARE(overview.reminders.size(), size_t(7));

        QStringList order;
        // An attention row holds no data of its own: the flag tells which of the two lists its
        // index points into.
        for (const AttentionRow& row : overview.attention)
            order << (row.reminder
                          ? QStringLiteral("r") + QString::number(overview.reminders[row.index].id)
                          : QStringLiteral("c") +
                                QString::number(overview.collections[row.index].item_id));
        // Within a day the debts come first, then the reminders already due, latest first. The
        // automatic one falls between 11:00 and 08:00.
        QStringList expected = {QStringLiteral("c") + QString::number(today),
                                now_due,
                                automatic(today),
                                morning,
                                QStringLiteral("c") + QString::number(yesterday),
                                automatic(yesterday)};
        // The days run backwards from the newest, while the ids inside a day stay ascending.
        for (auto day = late_by_day.rbegin(); day != late_by_day.rend(); ++day)
            expected << day->second;
        // The old reminder falls on 1 January 2023, the last day of the loop, and follows that
        // day's three debts. Reminders still ahead close the list, the nearest first.
        expected << old << later_today << soon;
        QCOMPARE(order, expected);
    }

    void a_reminder_entering_the_week_ends_the_validity() {
        const qint64 id = f->customer("Ayşe");
        // The reminder comes into view seven days ahead to the minute, at 15:00 on 16 March. Seen
        // from noon on the 15th, midnight comes earlier and ends the validity first.
        f->service->save_reminder(id, "Uzak", "", "2024-03-23T15:00:00", "2024-03-23T15:00:00");
        const Overview overview = f->service->overview();
        QCOMPARE(overview.figures.reminders, 0);
        QCOMPARE(overview.valid_until, QDateTime(QDate(2024, 3, 16), QTime(0, 0)));
        f->clock.set(QDateTime(QDate(2024, 3, 16), QTime(8, 0)));
        // After midnight the entry at 15:00 is the next change, ahead of the following midnight.
        QCOMPARE(f->service->overview().valid_until, QDateTime(QDate(2024, 3, 16), QTime(15, 0)));
    }

    // Credits settle the oldest debts first, dated or not, and "Ödeme" takes its share too.
    void amount_to_clear_data() {
        // A movement is kind, amount, time and due date, with an empty due date standing for none.
        QTest::addColumn<QList<std::tuple<QString, qint64, QString, QString>>>("movements");
        QTest::addColumn<int>("item");  // index of the dated debit whose line is paid
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("to_clear");
        using M = std::tuple<QString, qint64, QString, QString>;
        QTest::newRow("no older debt")
            << QList<M>{{DEBIT, 10000, "2024-01-01T10:00:00", "2024-03-01"}} << 0 << qint64(10000)
            << qint64(10000);
        // Older means entered earlier: 10000 has to be settled before the 5000 of this line, which
        // makes 15000.
        QTest::newRow("older dated debt open")
            << QList<M>{{DEBIT, 10000, "2024-01-01T10:00:00", "2024-03-01"},
                        {DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"}}
            << 1 << qint64(5000) << qint64(15000);
        // The 3000 goes to the older debt and leaves 5000 of it; with the untouched 5000 of this
        // line that is 10000.
        QTest::newRow("older undated debt partly paid")
            << QList<M>{{DEBIT, 8000, "2024-01-01T10:00:00", ""},
                        {DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"},
                        {COLLECTED, 3000, "2024-02-01T10:00:00", ""}}
            << 1 << qint64(5000) << qint64(10000);
        // Of the 9000, 8000 closes the older debt and 1000 reaches this line, so 4000 is left and
        // nothing older stands before it.
        QTest::newRow("older debt paid, this one partly")
            << QList<M>{{DEBIT, 8000, "2024-01-01T10:00:00", ""},
                        {DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"},
                        {COLLECTED, 9000, "2024-02-01T10:00:00", ""}}
            << 1 << qint64(4000) << qint64(4000);
        // The credit takes 1000 off the older 2000, so 1000 + 5000 = 6000.
        QTest::newRow("older Ödeme and a credit note")
            << QList<M>{{PAID_OUT, 2000, "2024-01-01T10:00:00", ""},
                        {DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"},
                        {CREDITED, 1000, "2024-02-01T10:00:00", ""}}
            << 1 << qint64(5000) << qint64(6000);
        // The second debt falls due earlier but was entered later, so the time of the movement
        // decides and not the due date.
        QTest::newRow("newer debts do not count")
            << QList<M>{{DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"},
                        {DEBIT, 7000, "2024-01-03T10:00:00", "2024-02-01"}}
            << 0 << qint64(5000) << qint64(5000);
        QTest::newRow("same time, lower id first")
            << QList<M>{{DEBIT, 5000, "2024-01-02T10:00:00", "2024-04-01"},
                        {DEBIT, 7000, "2024-01-02T10:00:00", "2024-02-01"}}
            << 1 << qint64(7000) << qint64(12000);
    }
    void amount_to_clear() {
        using M = std::tuple<QString, qint64, QString, QString>;
        // The alias M is needed because the commas of the tuple type would split the macro's
        // arguments.
        QFETCH(QList<M>, movements);
        QFETCH(int, item);
        QFETCH(qint64, remaining);
        QFETCH(qint64, to_clear);
        const qint64 customer = f->customer("Ayşe");
        QList<qint64> ids;
        // Saved in the order of the list, so ids rise with the index; the row with equal times
        // depends on it.
        for (const auto& [kind, amount, at, due] : movements)
            ids << f->move(customer, kind, amount, at,
                           due.isEmpty() ? std::nullopt : std::optional<QString>(due));
        // Stays -1 if the item is not listed, which makes the comparison fail instead of passing
        // for a zero amount.
        qint64 listed = -1;
        for (const Record& row : f->service->collections(true))
            if (row.integer("id") == ids[item]) listed = row.integer("remaining");
        QCOMPARE(listed, remaining);
        // Paying just the remaining amount would not do when older debt is open: 5000 against an
        // older 10000 would go to that debt and leave this line as it was.
        QCOMPARE(f->service->amount_to_clear(ids[item]), to_clear);

        // Paying exactly that amount closes the line.
        f->move(customer, COLLECTED, to_clear, "2024-03-15T11:00:00");
        for (const Record& row : f->service->collections(true))
            QVERIFY(row.integer("id") != ids[item]);
    }

    void amount_to_clear_of_a_plan_and_refusals() {
        const qint64 customer = f->customer("Plan");
        const qint64 plan =
            f->service->save_reminder(customer, "Plan", "", "2024-03-20T10:00:00",
                                      "2024-03-20T10:00:00", "Normal", std::nullopt, 50000, true);
        // A plan is asked for by its negated reminder id and costs its expected amount.
        QCOMPARE(f->service->amount_to_clear(-plan), 50000);
        QCOMPARE(refusal_of([&] { f->service->amount_to_clear(-9999); }),
                 QStringLiteral("Tahsilat planı bulunamadı."));
        // This id does belong to a movement, but a collection is no debt to be cleared, so it gets
        // the same answer as an unknown plan.
        const qint64 credit = f->move(customer, COLLECTED, 100);
        QCOMPARE(refusal_of([&] { f->service->amount_to_clear(credit); }),
                 QStringLiteral("Tahsilat planı bulunamadı."));
    }

    // The stamp stays while the file is only read and moves with a write of this connection
    // or of any other.
    void data_stamp_sees_every_write() {
        Connection& own = f->db->connection();
        const DataStamp first = data_stamp(own);
        // Both calls just read, so whatever is cached against the stamp would stay valid.
        f->service->customers();
        f->service->overview();
        QCOMPARE(data_stamp(own), first);

        f->customer("Yeni");
        const DataStamp after_own = data_stamp(own);
        QVERIFY(after_own != first);
        // Taking the stamp must not move it, or two readings in a row would already look like a
        // change.
        QCOMPARE(data_stamp(own), after_own);

        SqliteHandle other_handle = open_sqlite(f->db->path(), SQLITE_OPEN_READWRITE);
        // Borrows the raw handle, so it has to be declared after its owner: locals are destroyed
        // in reverse order, and the handle then closes last.
        Connection other(other_handle.get());
        other.scalar("SELECT COUNT(*) FROM movements");
        QCOMPARE(data_stamp(own), after_own);
        other.exec("UPDATE customers SET note='başka bağlantı' WHERE title='Yeni'");
        const DataStamp after_other = data_stamp(own);
        QVERIFY(after_other != after_own);
        // A write from outside leaves the own part as it was, so the difference must come from
        // another part of the stamp. Comparing own alone would miss it.
        QCOMPARE(after_other.own, after_own.own);
        QCOMPARE(data_stamp(own), after_other);
    }
};

QTEST_GUILESS_MAIN(TestOverview)
#include "test_overview.moc"
