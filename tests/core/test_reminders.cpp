/*
 * Checks how the ledger service saves, lists, snoozes, completes, deletes and refuses reminders.
 * Tests act through the service, then compare what the database rows, the reminder list and the
 * audit table hold. Before each test, and each row of a data table, init builds a new fixture with
 * one customer, and cleanup drops it, so nothing stored by one case reaches the next. The helper
 * methods fill in defaults for a save and read the results back.
 */
#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

namespace {

// A debit raises what the customer owes and a collection lowers it; the expected balances below
// rest on this.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
// The refusal for reopening or snoozing an automatic reminder whose debit has nothing left to
// collect.
const QString AUTO_CLOSED = QStringLiteral("Bu hareketin aktif tahsilat vadesi / kalan borcu yok.");

}  // namespace

// Declared ahead because the function type below names the class; a pointer to it needs no full
// definition.
class TestReminders;
// Test tables keep their column values in QVariant, so the types are declared here, outside any
// namespace and before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::function<void(TestReminders*)>)

class TestReminders : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;
    // Belongs to the company that is active during init. Once a test switches company, the service
    // no longer finds this customer.
    qint64 customer_ = 0;

    // Without an amount the service takes the open balance; without an id it makes a new reminder,
    // otherwise it edits that one. The event time stays 20 March, 10:00, whatever the notify time.
    qint64 save(const QString& notify_at = "2024-03-20T09:00:00",
                std::optional<qint64> amount = std::nullopt,
                std::optional<qint64> id = std::nullopt, const QString& title = "Ödeme için ara",
                const QString& priority = "Normal") {
        return f->service->save_reminder(customer_, title, "Açıklama", "2024-03-20T10:00:00",
                                         notify_at, priority, id, amount);
    }
    // The id must be that of a stored row, as the result is dereferenced at once. Reads the table
    // directly, so completed and deleted reminders are found too.
    Record row(qint64 id) { return *f->db->one("SELECT * FROM reminders WHERE id=?", {id}); }
    QString last_audit(const QString& action) {
        // The highest id is the latest entry, so call this right after the action under test,
        // before another of the same kind is logged.
        return f->db->connection()
            .scalar("SELECT detail FROM audit WHERE action=? ORDER BY id DESC LIMIT 1", {action})
            .toString();
    }
    // Keeps the order of the service's list, so callers check the sorting as well as the
    // selection.
    QList<qint64> open_ids() {
        QList<qint64> ids;
        for (const Record& r : f->service->reminders()) ids << r.integer("id");
        return ids;
    }
    qint64 automatic_reminder(qint64 movement_id) {
        // count returns the first value of the query as a number, which here is the reminder's id
        // and not a count.
        return f->count("SELECT id FROM reminders WHERE movement_id=?", {movement_id});
    }

  private slots:
    void init() {
        f = std::make_unique<LedgerFixture>();
        customer_ = f->customer("Hatırlanacak", {{"phone", "0532 111"}});
    }
    void cleanup() { f.reset(); }

    void the_expected_amount_is_the_open_balance_unless_given_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<qint64>>("given");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("balance owed") << DEBIT << std::optional<qint64>() << qint64(1250050);
        // A collection with no debt before it makes the balance -1250050; the stored expectation
        // stops at 0 and does not turn negative.
        QTest::newRow("customer in credit") << COLLECTED << std::optional<qint64>() << qint64(0);
        // Zero is a given amount, unlike an empty optional: 0 is stored although 1250050 is owed.
        QTest::newRow("explicit zero") << DEBIT << std::optional<qint64>(0) << qint64(0);
        QTest::newRow("explicit amount") << DEBIT << std::optional<qint64>(700) << qint64(700);
    }
    void the_expected_amount_is_the_open_balance_unless_given() {
        QFETCH(QString, kind);
        QFETCH(std::optional<qint64>, given);
        QFETCH(qint64, stored);
        f->move(customer_, kind, 1250050);
        const qint64 id = save("2024-03-20T09:00:00", given);
        QCOMPARE(row(id).integer("expected_amount"), stored);
        QCOMPARE(last_audit("Hatırlatma kaydedildi"),
                 QStringLiteral(R"({"expected_amount": %1, "is_collection": false})").arg(stored));
    }

    void a_new_reminder_is_stored_trimmed_and_to_the_second() {
        // Fractions of a second are cut, not rounded: 09:30:15.678 is stored as 09:30:15. The last
        // argument marks the reminder as a collection.
        const qint64 id = f->service->save_reminder(
            customer_, "  Ara  ", "Not", "2024-03-20T10:00:00.750", "2024-03-20T09:30:15.678",
            "Yüksek", std::nullopt, std::nullopt, true);
        const Record r = row(id);
        QCOMPARE(r.text("title"), QStringLiteral("Ara"));
        QCOMPARE(r.text("event_at"), QStringLiteral("2024-03-20T10:00:00"));
        QCOMPARE(r.text("notify_at"), QStringLiteral("2024-03-20T09:30:15"));
        QCOMPARE(r.text("priority"), QStringLiteral("Yüksek"));
        QCOMPARE(r.integer("is_collection"), 1);
        QCOMPARE(r.integer("user_id"), f->user_id);
        QCOMPARE(r.text("created_at"), QStringLiteral("2024-03-15T12:00:00"));
    }

    void refusals_leave_the_file_unchanged_data() {
        QTest::addColumn<std::function<void(TestReminders*)>>("call");
        QTest::addColumn<QString>("message");
        using Call = std::function<void(TestReminders*)>;
        // Builds a call with a given amount, so the balance is not consulted and just the one bad
        // argument can cause the refusal.
        auto saving = [](qint64 amount, QString title, QString priority, QString notify_at) {
            // The table is filled before init has made the fixture, so the call gets the test
            // object when it runs and reaches the fixture through it. The arguments are captured
            // by value because they must outlive this function.
            return Call([=](TestReminders* t) {
                t->f->service->save_reminder(t->customer_, title, "", "2024-03-20T10:00:00",
                                             notify_at, priority, std::nullopt, amount);
            });
        };
        QTest::newRow("negative amount") << saving(-1, "Ara", "Normal", "2024-03-20T09:00:00")
                                         << "Beklenen ödeme geçerli bir kuruş tutarı olmalı.";
        QTest::newRow("amount over the limit")
            << saving(MAX_CENTS + 1, "Ara", "Normal", "2024-03-20T09:00:00")
            << "Beklenen ödeme geçerli bir kuruş tutarı olmalı.";
        QTest::newRow("blank title")
            << saving(0, "   ", "Normal", "2024-03-20T09:00:00") << "Hatırlatma başlığı gerekli.";
        QTest::newRow("unknown priority")
            << saving(0, "Ara", "Acil", "2024-03-20T09:00:00") << "Öncelik geçersiz.";
        QTest::newRow("not a time")
            << saving(0, "Ara", "Normal", "yarın sabah") << "Geçersiz tarih: yarın sabah";
        QTest::newRow("customer of another company") << Call([](TestReminders* t) {
            const qint64 other = t->f->service->save_company("Şube");
            t->f->service->set_active_company(other);
            t->save();
        }) << "Cari bulunamadı.";
        // Each debit is within the limit, but their sum is MAX_CENTS + 1. As no amount is given,
        // the service would have to store that balance, and it refuses instead of capping it.
        QTest::newRow("balance too large to expect") << Call([](TestReminders* t) {
            t->f->move(t->customer_, DEBIT, MAX_CENTS);
            t->f->move(t->customer_, DEBIT, 1);
            t->save();
        }) << "Cari bakiyesi tutar sınırını aşıyor; beklenen ödemeyi elle girin.";
    }
    void refusals_leave_the_file_unchanged() {
        QFETCH(std::function<void(TestReminders*)>, call);
        QFETCH(QString, message);
        QCOMPARE(refusal_of([&] { call(this); }), message);
        // The debits among the calls carry no due date. With one, they would bring an automatic
        // reminder and this count would not be 0.
        QCOMPARE(f->count("SELECT COUNT(*) FROM reminders"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit WHERE action='Hatırlatma kaydedildi'"), 0);
    }

    void an_edit_keeps_completion_and_takes_the_balance_again() {
        const qint64 id = save("2024-03-20T09:00:00", 500);
        f->service->reminder_action(id, std::nullopt, true);
        f->move(customer_, DEBIT, 9900);
        // Saved without an amount, so the earlier 500 gives way to the balance of 9900, while the
        // completed state survives the edit.
        save("2024-03-21T09:00:00", std::nullopt, id, "Yeniden ara");
        const Record r = row(id);
        QCOMPARE(r.text("title"), QStringLiteral("Yeniden ara"));
        QCOMPARE(r.text("notify_at"), QStringLiteral("2024-03-21T09:00:00"));
        QCOMPARE(r.integer("done"), 1);
        QCOMPARE(r.integer("expected_amount"), 9900);

        // A deleted reminder keeps its row but can no longer be edited; the service answers as if
        // it did not exist.
        f->service->delete_reminder(id);
        QCOMPARE(refusal_of([&] { save("2024-03-21T09:00:00", 0, id); }),
                 QStringLiteral("Hatırlatma bulunamadı."));
    }

    void snoozing_reopens_and_completing_closes() {
        const qint64 id = save();
        f->service->reminder_action(id, std::nullopt, true);
        QVERIFY(open_ids().isEmpty());
        QCOMPARE(last_audit("Hatırlatma durumu değişti"),
                 QStringLiteral(R"({"notify_at": null, "done": true})"));

        // A new notify time alone reopens the reminder. The row gets the time cut to the second,
        // while the audit entry keeps the text as passed, with its .5, and a null for the argument
        // left out.
        f->service->reminder_action(id, QStringLiteral("2024-03-15T13:00:00.5"));
        QCOMPARE(row(id).integer("done"), 0);
        QCOMPARE(row(id).text("notify_at"), QStringLiteral("2024-03-15T13:00:00"));
        QCOMPARE(open_ids(), QList<qint64>({id}));
        QCOMPARE(last_audit("Hatırlatma durumu değişti"),
                 QStringLiteral(R"({"notify_at": "2024-03-15T13:00:00.5", "done": null})"));
    }

    void the_list_is_by_notify_time_whatever_the_priority() {
        // Entered first and of high priority, yet expected last: neither the order of entry nor
        // the priority may decide.
        const qint64 late = save("2024-03-22T09:00:00", 0, std::nullopt, "Geç", "Yüksek");
        const qint64 early = save("2024-03-18T09:00:00", 0, std::nullopt, "Erken", "Düşük");
        const qint64 done = save("2024-03-16T09:00:00", 0);
        const qint64 gone = save("2024-03-17T09:00:00", 0);
        f->service->reminder_action(done, std::nullopt, true);
        f->service->delete_reminder(gone);

        QCOMPARE(open_ids(), QList<qint64>({early, late}));
        // With true the list also takes completed reminders but still no deleted ones: 16 March
        // (done), 18 March and 22 March remain of four.
        const Records all = f->service->reminders(true);
        QCOMPARE(all.size(), size_t(3));
        QCOMPARE(all[0].integer("id"), done);
        QCOMPARE(all[1].text("customer_title"), QStringLiteral("Hatırlanacak"));
        QCOMPARE(all[1].text("phone"), QStringLiteral("0532 111"));

        f->service->set_active_company(f->service->save_company("Şube"));
        QVERIFY(f->service->reminders(true).empty());
        QCOMPARE(refusal_of([&] { f->service->delete_reminder(early); }),
                 QStringLiteral("Hatırlatma bulunamadı."));
        QCOMPARE(refusal_of([&] { f->service->reminder_action(early, std::nullopt, true); }),
                 QStringLiteral("Hatırlatma bulunamadı."));
    }

    void deleting_an_automatic_reminder_leaves_the_debt() {
        const qint64 debit = f->move(customer_, DEBIT, 40000, "2024-03-01T10:00:00", "2024-03-10");
        const qint64 id = automatic_reminder(debit);
        // The movement owns the details of an automatic reminder, so save_reminder refuses to edit
        // it, though deleting it is allowed.
        QCOMPARE(
            refusal_of([&] { save("2024-03-20T09:00:00", 0, id); }),
            QStringLiteral("Otomatik hatırlatmanın bilgilerini ilgili hareketten düzenleyin."));
        f->service->delete_reminder(id);
        QVERIFY(open_ids().isEmpty());
        QCOMPARE(f->service->balance(customer_), 40000);
        QCOMPARE(f->service->collections().size(), size_t(1));
        // The entry holds the row as it was before the deletion, which is why deleted_at is still
        // null in it.
        const QString detail = last_audit("Hatırlatma silindi");
        QVERIFY(detail.startsWith(QStringLiteral(R"({"before": {"id": %1, )").arg(id)));
        QVERIFY(detail.contains(R"("deleted_at": null)"));
    }

    void a_settled_automatic_reminder_can_only_be_completed() {
        const qint64 debit = f->move(customer_, DEBIT, 40000, "2024-03-01T10:00:00", "2024-03-10");
        // Pays the whole debit before its due date, which closes the automatic reminder by itself,
        // apart from the done flag.
        f->move(customer_, COLLECTED, 40000, "2024-03-02T10:00:00");
        const qint64 id = automatic_reminder(debit);
        QCOMPARE(row(id).integer("auto_closed"), 1);
        QCOMPARE(refusal_of([&] { f->service->reminder_action(id, std::nullopt, false); }),
                 AUTO_CLOSED);
        QCOMPARE(refusal_of([&] {
                     f->service->reminder_action(id, QStringLiteral("2024-03-16T09:00:00"));
                 }),
                 AUTO_CLOSED);
        f->service->reminder_action(id, std::nullopt, true);
        QCOMPARE(row(id).integer("done"), 1);
        // Still 09:00 on the due date, so the refused snooze has changed nothing.
        QCOMPARE(row(id).text("notify_at"), QStringLiteral("2024-03-10T09:00:00"));
    }

    void signed_out_users_are_refused() {
        // Made while signed in, so that the calls below name an existing reminder and the missing
        // sign-in is what refuses them.
        const qint64 id = save();
        f->service->sign_out();
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { save(); }, [&] { f->service->reminders(); },
                 [&] { f->service->delete_reminder(id); },
                 [&] { f->service->reminder_action(id, std::nullopt, true); }})
            QCOMPARE(refusal_of(call), QStringLiteral("Önce giriş yapın."));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below must
// stay, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReminders)
#include "test_reminders.moc"
