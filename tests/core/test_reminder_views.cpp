#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using zembra::testing::LedgerFixture;

namespace {

using Filter = Service::ReminderFilter;

QStringList titles(const Records& rows) {
    QStringList found;
    for (const Record& row : rows) found << row.text("title");
    return found;
}

}  // namespace

class TestReminderViews : public QObject {
    Q_OBJECT

  private slots:
    // Clock: 15 March 2024, 12:00. Every line of a filter is listed, what is nearest to now on
    // top: open ones whose time has come the latest first (equal times: the newest entry
    // first), then those ahead the nearest first, then completed ones the latest first.
    void each_filter_lists_the_nearest_first_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList due = {"şimdi 2", "şimdi", "sabah", "geçmiş"};
        const QStringList ahead = {"yarın", "uzak"};
        const QStringList done = {"bitti ileride", "bitti yeni", "bitti eski"};
        QTest::newRow("Bekleyenler") << int(Filter::Pending) << due + ahead;
        QTest::newRow("Zamanı gelenler") << int(Filter::Due) << due;
        QTest::newRow("Yaklaşan 7 gün") << int(Filter::Upcoming) << QStringList{"yarın"};
        QTest::newRow("Tamamlananlar") << int(Filter::Done) << done;
        QTest::newRow("Tümü") << int(Filter::All) << due + ahead + done;
    }
    void each_filter_lists_the_nearest_first() {
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        LedgerFixture f;
        const qint64 customer = f.customer("Ahmet");
        const auto add = [&](const char* title, const char* at, bool done = false) {
            const qint64 id = f.service->save_reminder(customer, title, "", at, at);
            if (done) f.service->reminder_action(id, std::nullopt, true);
        };
        add("bitti yeni", "2024-03-14T09:00:00", true);
        add("uzak", "2024-04-30T10:00:00");
        add("şimdi", "2024-03-15T12:00:00");
        add("geçmiş", "2024-03-10T09:00:00");
        add("bitti ileride", "2024-03-20T09:00:00", true);
        add("yarın", "2024-03-16T10:00:00");
        add("sabah", "2024-03-15T08:00:00");
        add("bitti eski", "2024-01-05T09:00:00", true);
        add("şimdi 2", "2024-03-15T12:00:00");
        const Records rows = f.service->reminder_list(Filter(filter), now());
        QCOMPARE(titles(rows), expected);
        QCOMPARE(rows.front().text("customer_title"), QStringLiteral("Ahmet"));
    }

    void lists_stay_within_the_active_company() {
        LedgerFixture f;
        const qint64 mine = f.customer("Ahmet");
        f.service->save_reminder(mine, "Benim", "", now(), now());
        const qint64 other = f.service->save_company("İkinci");
        f.service->set_active_company(other);
        const qint64 theirs = f.customer("Zeynep");
        f.service->save_reminder(theirs, "Onların", "", now(), now());
        for (const Filter filter : {Filter::Pending, Filter::Due, Filter::All})
            QCOMPARE(titles(f.service->reminder_list(filter, now())), QStringList({"Onların"}));
        QCOMPARE(titles(f.service->due_items(now()).reminders), QStringList({"Onların"}));
    }

    // Each debt behind the due reminders counts once: what is left of a debit, or the whole
    // balance of a customer that a manual reminder is about.
    void the_open_total_counts_each_debt_once() {
        LedgerFixture f;
        const qint64 ahmet = f.customer("Ahmet");
        const qint64 zeynep = f.customer("Zeynep");
        const qint64 oguz = f.customer("Oğuz");
        f.move(ahmet, "Borçlandır", 150000, "2024-03-01T10:00:00", "2024-03-05");
        Service::DueItems due = f.service->due_items(now());
        QCOMPARE(due.reminders.size(), size_t(1));
        QCOMPARE(due.open_total, std::optional<qint64>(150000));

        // A part paid; a second debit of another customer, due too, and one not due yet.
        f.move(ahmet, "Tahsilat", 50000, "2024-03-06T10:00:00");
        f.move(zeynep, "Borçlandır", 30000, "2024-03-01T10:00:00", "2024-03-12");
        f.move(zeynep, "Borçlandır", 99900, "2024-03-01T11:00:00", "2024-04-12");
        QCOMPARE(f.service->due_items(now()).open_total, std::optional<qint64>(100000 + 30000));

        // A manual reminder about Zeynep stands for all she owes, her debit included once.
        f.service->save_reminder(zeynep, "Ara", "", "2024-03-15T10:00:00", "2024-03-15T10:00:00",
                                 "Normal", std::nullopt, 0);
        QCOMPARE(f.service->due_items(now()).open_total,
                 std::optional<qint64>(100000 + 30000 + 99900));
        // A customer in credit owes nothing.
        f.move(oguz, "Alacaklandır", 5000, "2024-03-01T10:00:00");
        f.service->save_reminder(oguz, "Teşekkür", "", "2024-03-15T10:00:00",
                                 "2024-03-15T10:00:00");
        due = f.service->due_items(now());
        QCOMPARE(due.reminders.size(), size_t(4));
        QCOMPARE(due.open_total, std::optional<qint64>(100000 + 30000 + 99900));

        // An automatic reminder whose amount is not known leaves the total unknown.
        f.db->connection().exec("UPDATE reminders SET expected_amount=NULL WHERE customer_id=?",
                                {ahmet});
        QCOMPARE(f.service->due_items(now()).open_total, std::nullopt);
    }

    // Only a dated debit of the active company without any reminder row becomes a collection.
    void collections_only_for_debits_without_a_reminder() {
        LedgerFixture f;
        const qint64 customer = f.customer("Ahmet");
        f.move(customer, "Borçlandır", 5000, "2024-03-01T10:00:00", "2024-03-05");
        const auto raw = [&](const QString& kind, const QString& due) {
            return f.db->transaction([&](Connection& c) {
                return c.insert(
                    "INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                    "due_date, user_id, created_at) VALUES(?, '2024-03-02T10:00:00', "
                    "?, 7000, ?, ?, 'x')",
                    {customer, kind, due, f.user_id});
            });
        };
        const qint64 loose = raw("Borçlandır", "2024-03-10");
        raw("Borçlandır", "2024-03-20");  // not due yet
        Service::DueItems due = f.service->due_items(now());
        QCOMPARE(due.reminders.size(), size_t(1));
        QCOMPARE(due.collections.size(), size_t(1));
        QCOMPARE(due.collections.front().integer("id"), loose);
        QCOMPARE(due.collections.front().integer("remaining"), 7000);
        QCOMPARE(due.next_notify_at, QString());

        // A reminder row of any state links its debit.
        f.db->connection().exec(
            "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, created_at, "
            "movement_id, done, deleted_at) VALUES(?, 'x', 'x', 'x', ?, 'x', ?, 1, 'x')",
            {customer, f.user_id, loose});
        QVERIFY(f.service->due_items(now()).collections.empty());
    }
};

QTEST_GUILESS_MAIN(TestReminderViews)
#include "test_reminder_views.moc"
