/*
 * Checks the demo data service against a fresh ledger: what seeding writes, what clearing removes,
 * and who may do either. Seeding goes through the service, and the results are then read back both
 * through the service and by direct SQL, so the stored rows and the figures derived from them are
 * tested together. The SQL counts span companies unless they name one, while service calls see the
 * active company, which is why the order of switching company, seeding and clearing matters.
 */
#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

// QtTest runs the private slots as tests. The fixture pointer is the only state they share, and it
// is rebuilt around each one.
class TestDemo : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

    // Has no company filter, so two seeded companies give 3 + 3 = 6. Pair it with service calls
    // when one company is meant.
    int demo_customers() { return f->count("SELECT COUNT(*) FROM customers WHERE demo=1"); }

  private slots:
    // Runs before every test, so each starts with an empty ledger and no demo set left by another.
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    // Clock: 15 March 2024, 12:00.
    void seeding_a_new_file() {
        f->service->seed_demo();
        const Records customers = f->service->customers();
        QCOMPARE(customers.size(), size_t(3));
        for (const Record& c : customers) {
            QCOMPARE(c.integer("demo"), 1);
            QCOMPARE(c.text("phone"), QStringLiteral("0555 000 00 00"));
            QCOMPARE(c.text("note"), QStringLiteral("DEMO • Örnek kayıttır"));
            QCOMPARE(c.integer("credit_limit"), 0);
            QCOMPARE(c.text("title"), c.text("title").toUpper());
        }
        // The inner query feeds the rows in id order, so one string checks all three movements.
        // Against the clock the due dates lie 3 days back, today and 2 days ahead, and each debt
        // was made 10 days ago: one late, one due, one still to come.
        QCOMPARE(
            f->db->connection()
                .scalar(
                    "SELECT group_concat(due_date || ' ' || amount || ' ' || occurred_at, ', ') "
                    "FROM (SELECT * FROM movements ORDER BY id)")
                .toString(),
            QStringLiteral("2024-03-12 1250000 2024-03-05T12:00:00, "
                           "2024-03-15 480000 2024-03-05T12:00:00, "
                           "2024-03-17 850000 2024-03-05T12:00:00"));
        QCOMPARE(f->count("SELECT COUNT(*) FROM movements WHERE kind='Borçlandır' "
                          "AND description='Demo veresiye'"),
                 3);
        // A movement with a due date brings its own open reminder, linked by movement_id. The
        // manual ones below have no such link, which is how the two groups are told apart.
        QCOMPARE(
            f->count("SELECT COUNT(*) FROM reminders WHERE movement_id IS NOT NULL AND done=0"), 3);

        const Records manual =
            f->db->rows("SELECT * FROM reminders WHERE movement_id IS NULL ORDER BY id");
        QCOMPARE(manual.size(), size_t(3));
        // Same order as the movements above, so each call reminder must expect the amount of its
        // customer's debt.
        const qint64 expected[] = {1250000, 480000, 850000};
        for (size_t i = 0; i < manual.size(); ++i) {
            QCOMPARE(manual[i].text("title"), QStringLiteral("Ödeme için ara"));
            QCOMPARE(manual[i].text("description"), QStringLiteral("DEMO • Tahsilat görüşmesi"));
            QCOMPARE(manual[i].text("priority"), QStringLiteral("Yüksek"));
            // Notification falls on the clock's own time and the event two minutes later, so the
            // reminder is due at once after seeding.
            QCOMPARE(manual[i].text("notify_at"), QStringLiteral("2024-03-15T12:00:00"));
            QCOMPARE(manual[i].text("event_at"), QStringLiteral("2024-03-15T12:02:00"));
            QCOMPARE(manual[i].integer("expected_amount"), expected[i]);
        }

        const Records items = f->service->collections(true);
        QCOMPARE(items.size(), size_t(3));
        // The most overdue item comes first: due 12 March, seen on 15 March, gives 3 days.
        QCOMPARE(items[0].integer("late_days"), 3);
        const Dashboard d = f->service->dashboard();
        // The 850000 due on 17 March belongs to neither figure, so overdue and today each hold
        // exactly one debt.
        QCOMPARE(d.overdue, 1250000);
        QCOMPARE(d.today, 480000);
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit WHERE action='Demo oluşturuldu' "
                          "AND entity='customers'"),
                 1);
    }

    void one_set_per_company_and_removal_stays_in_its_company() {
        f->service->seed_demo();
        QCOMPARE(refusal_of([&] { f->service->seed_demo(); }),
                 QStringLiteral("Demo kayıtları zaten mevcut."));
        // A customer without the demo mark in the same company; clearing must leave it and its
        // balance alone.
        const qint64 real = f->customer("Gerçek Cari");
        f->move(real, "Borçlandır", 1000);
        const qint64 demo_customer = f->service->customers("KEMAL").front().integer("id");
        // Adds a movement and, below, a tracking note to a demo customer after seeding, to show
        // that clearing also takes what users attached later.
        f->move(demo_customer, "Tahsilat", 500, "2024-03-14T10:00:00");
        f->service->collection_action(
            f->count("SELECT id FROM movements WHERE customer_id=? AND kind='Borçlandır'",
                     {demo_customer}),
            "Not", "Demo takip notu");
        const qint64 first_company = *f->service->company_id();

        f->service->set_active_company(f->service->save_company("Şube"));
        f->service->seed_demo();
        // Lowest id of the second set, kept to prove later that the three survivors are this set
        // and not the first one.
        const qint64 other_set =
            f->count("SELECT MIN(id) FROM customers WHERE company_id=? AND demo=1",
                     {*f->service->company_id()});
        QCOMPARE(demo_customers(), 6);

        f->service->set_active_company(first_company);
        // Must be read before clear_demo, since the rows are gone afterwards and the audit entry
        // is compared with these ids.
        const QStringList removed_ids = [&] {
            QStringList ids;
            for (const Record& r :
                 f->db->rows("SELECT id FROM customers WHERE company_id=? AND demo=1 "
                             "ORDER BY id",
                             {first_company}))
                ids << r.text("id");
            return ids;
        }();
        f->service->clear_demo();

        QCOMPARE(demo_customers(), 3);
        QCOMPARE(f->count("SELECT MIN(id) FROM customers WHERE demo=1"), other_set);
        QCOMPARE(f->service->customers().size(), size_t(1));
        QCOMPARE(f->service->balance(real), 1000);
        // One movement of the real customer and three of the other company. The collection of 500
        // went with its demo customer.
        QCOMPARE(f->count("SELECT COUNT(*) FROM movements"), 1 + 3);
        // The other company's three due date reminders and three manual ones; the real debt had no
        // due date and made none.
        QCOMPARE(f->count("SELECT COUNT(*) FROM reminders"), 6);
        QCOMPARE(f->count("SELECT COUNT(*) FROM collection_notes"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM collection_state"), 0);
        // The detail is a JSON list in id order, such as [1, 2, 3]. At this point there is a
        // single entry of this action, so no ordering is needed.
        QCOMPARE(f->db->connection()
                     .scalar("SELECT detail FROM audit WHERE action='Demo kayıtları temizlendi'")
                     .toString(),
                 "[" + removed_ids.join(", ") + "]");

        f->service->clear_demo();  // nothing left to remove: still recorded
        // Two clearing entries exist by now, so the newest has to be picked by id.
        QCOMPARE(f->db->connection()
                     .scalar("SELECT detail FROM audit WHERE action='Demo kayıtları temizlendi' "
                             "ORDER BY id DESC LIMIT 1")
                     .toString(),
                 QStringLiteral("[]"));
        f->service->seed_demo();  // the company may be seeded again
        QCOMPARE(demo_customers(), 6);
    }

    void only_administrators() {
        const qint64 clerk = add_user(*f->db, "kasiyer", "user");
        // Replaces the fixture's administrator as the signed-in user for the rest of this test.
        f->service->_sign_in(clerk);
        const QString refusal = QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor.");
        QCOMPARE(refusal_of([&] { f->service->seed_demo(); }), refusal);
        QCOMPARE(refusal_of([&] { f->service->clear_demo(); }), refusal);
        QCOMPARE(demo_customers(), 0);
        // The pattern covers the audit names of both seeding and clearing: a refused call leaves
        // no trace.
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit WHERE action LIKE 'Demo%'"), 0);
    }
};

// Runs without a GUI. The moc include after it is needed because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(TestDemo)
#include "test_demo.moc"
