/*
 * Checks how dated debits become items to collect and how the reminder row of such a debit follows
 * it through payments, edits, deletions and postponements. Each run starts on a fresh
 * LedgerFixture with one customer; movements mostly go in through the fixture and its service, and
 * results are read back both through the service and straight from the tables. SQL that changes
 * rows goes round the service, so several tests call restart(), which builds the service anew on
 * the same database and lets it bring reminders in line. Late days are counted to the fixture's
 * day, 15 March 2024.
 */
#include "core/due_reminders.h"
#include "support/ledger_fixture.h"

#include <sqlite3.h>

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

namespace {

// A debit with a due date becomes an item to collect, a collection pays debits off, and money paid
// out takes its share of the collections as a debit does.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QString PAID_OUT = QStringLiteral("Ödeme");

}  // namespace

class TestCollections : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;
    // Set anew by init for each run. As the first customer of an empty ledger it has id 1, which
    // one row of reminders_out_of_step_data writes out in its SQL.
    qint64 customer_ = 0;

    // Called without arguments, the list leaves out items marked as completed, and plans.
    Records open_items() { return f->service->collections(); }
    // Reads the row even if it is marked deleted, which several tests need. The movement must have
    // a reminder, as the result is dereferenced unchecked.
    Record reminder_of(qint64 movement_id) {
        return *f->db->one("SELECT * FROM reminders WHERE movement_id=?", {movement_id});
    }
    qint64 dated(qint64 amount, const QString& due, const QString& at = "2024-01-10T10:00:00") {
        return f->move(customer_, DEBIT, amount, at, due);
    }
    // Writes a promised payment straight into the table: a reminder with is_collection set and no
    // movement. The reminder's id comes back; the service knows the item by that id negated.
    qint64 plan(qint64 expected, const QString& event_at) {
        return f->db->transaction([&](Connection& c) {
            return c.insert(
                "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                "created_at, expected_amount, is_collection) VALUES(?, 'Ödeme sözü', ?, ?, ?, 'x', "
                "?, 1)",
                {customer_, event_at, event_at, f->user_id, expected});
        });
    }

  private slots:
    void init() {
        f = std::make_unique<LedgerFixture>();
        customer_ = f->customer("Tahsil Edilecek", {{"phone", "0212 000"}});
    }
    void cleanup() { f.reset(); }

    void credits_pay_the_oldest_debits_first() {
        dated(10000, "2024-03-01", "2024-01-01T10:00:00");
        const qint64 second = dated(5000, "2024-04-01", "2024-01-02T10:00:00");
        // The 12000 pays the first debit's 10000 in full and leaves 2000 for the second: 5000 -
        // 2000 = 3000 remaining.
        f->move(customer_, COLLECTED, 12000, "2024-01-03T10:00:00");
        const Records items = open_items();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].integer("id"), second);
        QCOMPARE(items[0].integer("remaining"), 3000);
        QCOMPARE(items[0].text("title"), QStringLiteral("Tahsil Edilecek"));
        QCOMPARE(items[0].text("phone"), QStringLiteral("0212 000"));
        QCOMPARE(items[0].text("effective_due"), QStringLiteral("2024-04-01"));
        // The due date is still ahead on the fixture's day, which counts as 0 late days and not as
        // a negative number.
        QCOMPARE(items[0].integer("late_days"), 0);
        QCOMPARE(items[0].integer("done"), 0);
    }

    void undated_and_paid_out_debits_take_their_share_data() {
        QTest::addColumn<QString>("first_kind");
        QTest::newRow("undated debit") << DEBIT;
        QTest::newRow("payment out") << PAID_OUT;
    }
    void undated_and_paid_out_debits_take_their_share() {
        QFETCH(QString, first_kind);
        // This debit is not listed, having no due date, but as the oldest it takes 8000 of the
        // 9000 collected. The later one gets the 1000 left over: 5000 - 1000 = 4000.
        f->move(customer_, first_kind, 8000, "2024-01-01T10:00:00");
        const qint64 later = dated(5000, "2024-02-01", "2024-01-02T10:00:00");
        f->move(customer_, COLLECTED, 9000, "2024-01-05T10:00:00");
        const Records items = open_items();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].integer("id"), later);
        QCOMPARE(items[0].integer("remaining"), 4000);
        QCOMPARE(items[0].integer("late_days"), 43);  // 1 February to 15 March 2024
    }

    void follow_up_actions() {
        const qint64 id = dated(10000, "2024-04-01");
        f->service->collection_action(id, "Arandı");
        // A postponement may also bring the day forward. 10 March replaces 1 April as the
        // effective due date, five days before the fixture's day, while due_date keeps the debit's
        // own.
        f->service->collection_action(id, "Ertele", "2024-03-10");
        Record item = open_items().front();
        QCOMPARE(item.text("due_date"), QStringLiteral("2024-04-01"));
        QCOMPARE(item.text("effective_due"), QStringLiteral("2024-03-10"));
        QCOMPARE(item.integer("late_days"), 5);
        QCOMPARE(item.text("last_note"), QStringLiteral("Ertele: 2024-03-10"));

        // Completing hides the item from the open list but pays nothing: it is still there when
        // completed items are asked for, and the balance stays 10000.
        f->service->collection_action(id, "Tamamlandı");
        QVERIFY(open_items().empty());
        QCOMPARE(f->service->collections(true).size(), size_t(1));
        QCOMPARE(f->service->balance(customer_), 10000);
        QCOMPARE(reminder_of(id).integer("done"), 0);  // the debt is still open
        f->service->collection_action(id, "Yeniden aç");
        f->service->collection_action(id, "Not", "Cuma günü arayacak");

        QStringList notes;
        for (const Record& note : f->service->collection_notes(id)) {
            notes << note.text("note");
            QCOMPARE(note.text("username"), QStringLiteral("yonetici"));
        }
        // Notes come back oldest first; an action with a value is noted as "action: value", one
        // without as the action alone.
        QCOMPARE(notes, QStringList({"Arandı", "Ertele: 2024-03-10", "Tamamlandı", "Yeniden aç",
                                     "Not: Cuma günü arayacak"}));
        const Record audit = *f->db->one("SELECT * FROM audit WHERE action='Ertele'");
        QCOMPARE(audit.text("entity"), QStringLiteral("collection_state"));
        QCOMPARE(audit.text("entity_id"), QString::number(id));
        QCOMPARE(audit.text("detail"), QStringLiteral("2024-03-10"));
    }

    void follow_up_refusals_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("credit_item");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown action") << "Sil"
                                        << "" << false << "Geçersiz işlem.";
        QTest::newRow("blank note") << "Not"
                                    << "   " << false << "Not boş olamaz.";
        QTest::newRow("postpone without date")
            << "Ertele"
            << "yarın" << false << "Erteleme için geçerli bir tarih girin.";
        // The text has the right shape, but February 2024 ends on the 29th, so checking the
        // pattern alone would let it pass.
        QTest::newRow("postpone to no such day")
            << "Ertele"
            << "2024-02-30" << false << "Erteleme için geçerli bir tarih girin.";
        QTest::newRow("credit movement") << "Arandı"
                                         << "" << true << "Tahsilat planı bulunamadı.";
    }
    void follow_up_refusals() {
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(bool, credit_item);
        QFETCH(QString, message);
        const qint64 id =
            credit_item ? f->move(customer_, COLLECTED, 100) : dated(100, "2024-04-01");
        // Counted after the movement is made, so that audit lines from its making are not taken
        // for one written by the refused action.
        const int audits = f->count("SELECT COUNT(*) FROM audit");
        QCOMPARE(refusal_of([&] { f->service->collection_action(id, action, value); }), message);
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit"), audits);
        QCOMPARE(f->count("SELECT COUNT(*) FROM collection_state"), 0);
    }

    void plans_are_items_with_negative_ids() {
        const qint64 debit = dated(10000, "2024-03-20");
        // Reminders and movements are numbered in separate tables, so the same number can occur in
        // both; the minus sign tells a plan from a debit.
        const qint64 promise = plan(50000, "2024-03-20T15:00:00");
        plan(0, "2024-03-01T15:00:00");  // nothing expected: no item
        const Records items = f->service->collections(false, true);
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[0].integer("id"), -promise);  // plans first on the same date
        QCOMPARE(items[0].integer("remaining"), 50000);
        QCOMPARE(items[0].text("effective_due"), QStringLiteral("2024-03-20"));
        QCOMPARE(items[1].integer("id"), debit);
        QCOMPARE(f->service->collections().size(), size_t(1));  // plans only when asked

        f->service->collection_action(-promise, "Arandı", "sözü tekrarladı");
        QCOMPARE(f->service->collection_notes(-promise).size(), size_t(1));
        // The negative id also decides which state is meant, and the audit names it:
        // reminder_collection_state for a plan, collection_state for a debit.
        QCOMPARE(f->db->one("SELECT entity FROM audit WHERE action='Arandı'")->text("entity"),
                 QStringLiteral("reminder_collection_state"));

        QCOMPARE(refusal_of([&] { f->service->apply_reminder_collection(promise, 0); }),
                 QStringLiteral("Geçerli bir tahsilat tutarı gerekli."));
        // More is collected than was expected, and the rest stops at 0 rather than at 50000 -
        // 70000 = -20000.
        f->service->apply_reminder_collection(promise, 70000);
        QCOMPARE(f->db->one("SELECT expected_amount FROM reminders WHERE id=?", {promise})
                     ->integer("expected_amount"),
                 0);
        QCOMPARE(
            f->db->one("SELECT detail FROM audit WHERE action='Tahsilat takip tutarı güncellendi'")
                ->text("detail"),
            QStringLiteral("{\"collected\": 70000, \"remaining\": 0}"));
        // With nothing left to expect, the plan is no item any more, not even when completed ones
        // are asked for; the one item counted is the debit.
        QCOMPARE(f->service->collections(true, true).size(), size_t(1));
    }

    void postponing_moves_the_reminder_data() {
        QTest::addColumn<QString>("user_change");  // of the reminder, before the postponement
        QTest::addColumn<QString>("notify_at");    // afterwards; empty: left as it was
        QTest::addColumn<int>("done");
        QTest::newRow("untouched") << ""
                                   << "2024-03-25T09:00:00" << 0;
        // The snooze chose 14:30, and the postponement changes the day while keeping that hour.
        QTest::newRow("snoozed to another hour")
            << "UPDATE reminders SET notify_at='2024-03-12T14:30:00'"
            << "2024-03-25T14:30:00" << 0;
        // Postponing opens a completed reminder again: done goes from 1 back to 0 and notify_at
        // moves to the new day.
        QTest::newRow("completed") << "UPDATE reminders SET done=1"
                                   << "2024-03-25T09:00:00" << 0;
        // A reminder the user deleted stays as it is. With an empty notify_at the test compares
        // with the state before, and the done column is not used.
        QTest::newRow("deleted") << "UPDATE reminders SET deleted_at='2024-03-02T10:00:00'"
                                 << "" << 0;
    }
    void postponing_moves_the_reminder() {
        QFETCH(QString, user_change);
        QFETCH(QString, notify_at);
        QFETCH(int, done);
        const qint64 id = dated(150000, "2024-03-10");
        if (!user_change.isEmpty()) f->db->connection().exec(user_change);
        const Record before = reminder_of(id);
        f->service->collection_action(id, "Ertele", "2024-03-25");
        const Record after = reminder_of(id);
        QCOMPARE(after.text("notify_at"),
                 notify_at.isEmpty() ? before.text("notify_at") : notify_at);
        QCOMPARE(after.integer("done"), notify_at.isEmpty() ? before.integer("done") : done);
        // The debit's due date and the reminder built from it stay as they were.
        QCOMPARE(after.text("source_due_date"), QStringLiteral("2024-03-10"));
        QCOMPARE(after.text("event_at"), QStringLiteral("2024-03-10T09:00:00"));
        QCOMPARE(f->db->one("SELECT due_date FROM movements WHERE id=?", {id})->text("due_date"),
                 QStringLiteral("2024-03-10"));
        // The next start brings the reminders in line with the movements; the move holds.
        f->restart();
        QCOMPARE(reminder_of(id).text("notify_at"), after.text("notify_at"));
        QCOMPARE(reminder_of(id).integer("done"), after.integer("done"));
    }

    void postponing_a_plan_moves_its_reminder() {
        // At noon on 15 March this plan would be overdue, so the empty list further down shows the
        // effect of the postponement.
        const qint64 promise = plan(50000, "2024-03-14T15:00:00");
        f->service->collection_action(-promise, "Ertele", "2024-04-02");
        const Record reminder = *f->db->one("SELECT * FROM reminders WHERE id=?", {promise});
        QCOMPARE(reminder.text("notify_at"), QStringLiteral("2024-04-02T15:00:00"));
        QCOMPARE(reminder.text("event_at"), QStringLiteral("2024-03-14T15:00:00"));
        QCOMPARE(f->service->collections(false, true).front().text("effective_due"),
                 QStringLiteral("2024-04-02"));
        // Not due any more: the due notice has nothing until the new day.
        QVERIFY(f->service->due_items("2024-03-15T12:00:00").reminders.empty());
        // A reminder is already due at the exact time of its notify_at, not just after it.
        QCOMPARE(f->service->due_items("2024-04-02T15:00:00").reminders.size(), size_t(1));
    }

    void other_company_items_are_out_of_reach() {
        const qint64 id = dated(100, "2024-04-01");
        f->service->collection_action(id, "Arandı");
        // save_company returns the new id, and from here on the service works for the branch while
        // the debit belongs to company 1.
        f->service->set_active_company(f->service->save_company("Şube"));
        QVERIFY(f->service->collections(true, true).empty());
        QVERIFY(f->service->collection_notes(id).empty());
        // An item of another company is refused with the same words as a movement that is no
        // collection item at all.
        QCOMPARE(refusal_of([&] { f->service->collection_action(id, "Arandı"); }),
                 QStringLiteral("Tahsilat planı bulunamadı."));
    }

    void automatic_reminder_mirrors_the_debit() {
        // Amounts are whole hundredths of a lira, so 1250050 reads "12.500,50 TL". The due date
        // has no time of its own; the reminder is set for 09:00 on that day.
        const qint64 id = f->service->save_movement(
            customer_, DEBIT, 1250050, "2024-03-01T09:00:00", "Fatura 7", QString("2024-03-05"));
        const Record reminder = reminder_of(id);
        QCOMPARE(reminder.text("title"), QStringLiteral("Vade • Tahsil Edilecek"));
        QCOMPARE(reminder.text("description"),
                 QStringLiteral("Cari: Tahsil Edilecek\nTutar: 12.500,50 TL\nKalan: 12.500,50 TL\n"
                                "Vade: 05.03.2024\nAçıklama: Fatura 7\nHareket No: %1")
                     .arg(id));
        QCOMPARE(reminder.text("event_at"), QStringLiteral("2024-03-05T09:00:00"));
        QCOMPARE(reminder.text("notify_at"), QStringLiteral("2024-03-05T09:00:00"));
        QCOMPARE(reminder.text("priority"), QStringLiteral("Normal"));
        QCOMPARE(reminder.integer("expected_amount"), 1250050);
        QCOMPARE(reminder.integer("user_id"), f->user_id);
        QCOMPARE(reminder.integer("done"), 0);
        QCOMPARE(f->db
                     ->one("SELECT detail FROM audit WHERE action='Otomatik vade hatırlatması "
                           "oluşturuldu'")
                     ->text("detail"),
                 QStringLiteral("{\"movement_id\": %1}").arg(id));
    }

    void payment_closes_and_its_deletion_reopens() {
        const qint64 id = dated(10000, "2024-03-01");
        // The payment settles the debit in full, so the program closes the reminder itself and
        // marks it auto_closed. That mark keeps it apart from one the user completed, which has
        // done set alone.
        const qint64 payment = f->move(customer_, COLLECTED, 10000, "2024-02-01T10:00:00");
        QVERIFY(open_items().empty());
        Record reminder = reminder_of(id);
        QCOMPARE(reminder.integer("done"), 1);
        QCOMPARE(reminder.integer("auto_closed"), 1);
        QCOMPARE(reminder.integer("expected_amount"), 0);
        QVERIFY(reminder.text("description").contains("Kalan: 0,00 TL"));

        // With the payment gone the debt is open again, and a reminder closed by the program is
        // opened with its full amount.
        f->service->delete_movement(payment, "iade edildi");
        QCOMPARE(open_items().front().integer("remaining"), 10000);
        reminder = reminder_of(id);
        QCOMPARE(reminder.integer("done"), 0);
        QCOMPARE(reminder.integer("auto_closed"), 0);
        QCOMPARE(reminder.integer("expected_amount"), 10000);
    }

    void new_due_date_rearms_a_deleted_or_completed_reminder_data() {
        QTest::addColumn<QString>("user_change");
        QTest::newRow("deleted") << "UPDATE reminders SET deleted_at='2024-03-02T10:00:00'";
        QTest::newRow("completed") << "UPDATE reminders SET done=1";
        QTest::newRow("snoozed") << "UPDATE reminders SET notify_at='2024-03-08T10:00:00'";
    }
    // While the due date stays, a deletion, completion or snooze survives other changes and a
    // restart. A new due date ends it: the same row, with the same id, is opened again for 09:00
    // on the new day, and no second reminder is made.
    void new_due_date_rearms_a_deleted_or_completed_reminder() {
        QFETCH(QString, user_change);
        const qint64 id = dated(10000, "2024-03-01");
        const Record before = reminder_of(id);
        f->db->connection().exec(user_change);
        const Record changed = reminder_of(id);

        // Unrelated changes of the customer keep the user's choice while the date stays.
        f->move(customer_, DEBIT, 300);
        f->service->save_customer({{"title", "Tahsil Edilecek"}}, customer_);
        f->restart();
        const Record kept = reminder_of(id);
        QCOMPARE(kept.text("deleted_at"), changed.text("deleted_at"));
        QCOMPARE(kept.integer("done"), changed.integer("done"));
        QCOMPARE(kept.text("notify_at"), changed.text("notify_at"));

        f->service->save_movement(customer_, DEBIT, 10000, "2024-01-10T10:00:00", "",
                                  QString("2024-03-20"), id);
        QCOMPARE(f->count("SELECT COUNT(*) FROM reminders WHERE movement_id=?", {id}), 1);
        const Record rearmed = reminder_of(id);
        QCOMPARE(rearmed.integer("id"), before.integer("id"));
        QVERIFY(rearmed.is_null("deleted_at"));
        QCOMPARE(rearmed.integer("done"), 0);
        QCOMPARE(rearmed.text("notify_at"), QStringLiteral("2024-03-20T09:00:00"));
        QCOMPARE(rearmed.text("source_due_date"), QStringLiteral("2024-03-20"));
        QVERIFY(rearmed.text("description").contains("Vade: 20.03.2024"));
    }

    void debit_that_no_longer_qualifies_closes_its_reminder_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("due date removed") << "undate";
        QTest::newRow("kind changed") << "kind";
    }
    void debit_that_no_longer_qualifies_closes_its_reminder() {
        QFETCH(QString, change);
        const qint64 id = dated(10000, "2024-03-01");
        // The row that changes the kind passes an empty due date too, so that debit loses both
        // conditions at once; the deletion goes through its own call.
        if (change == "delete")
            f->service->delete_movement(id, "yanlış");
        else
            f->service->save_movement(customer_, change == "kind" ? PAID_OUT : DEBIT, 10000,
                                      "2024-01-10T10:00:00", "", QString(), id);
        const Record reminder = reminder_of(id);
        QCOMPARE(reminder.integer("done"), 1);
        QCOMPARE(reminder.integer("auto_closed"), 1);
        QCOMPARE(reminder.integer("expected_amount"), 0);
        QCOMPARE(
            f->count("SELECT COUNT(*) FROM audit WHERE action='Vade hatırlatması pasifleştirildi'"),
            1);
        f->restart();  // closing is written once
        QCOMPARE(
            f->count("SELECT COUNT(*) FROM audit WHERE action='Vade hatırlatması pasifleştirildi'"),
            1);
    }

    void renaming_the_customer_updates_reminder_texts() {
        const qint64 id = dated(10000, "2024-03-01");
        f->service->save_customer({{"title", "Yeni Ünvan"}}, customer_);
        // The title holds a copy of the customer's name, so a rename must reach the reminder as
        // well; there is one dated debit here, hence one audit line.
        QCOMPARE(reminder_of(id).text("title"), QStringLiteral("Vade • Yeni Ünvan"));
        QCOMPARE(
            f->count(
                "SELECT COUNT(*) FROM audit WHERE action='Otomatik vade hatırlatması güncellendi'"),
            1);
        f->restart();  // nothing left to change
        QCOMPARE(
            f->count(
                "SELECT COUNT(*) FROM audit WHERE action='Otomatik vade hatırlatması güncellendi'"),
            1);
    }

    // Shapes of a customer's movements whose reminders the synchronisation has written; after
    // it, a comparison finds nothing, so that building the service needs no write lock.
    void reminders_in_step_data() {
        QTest::addColumn<QString>("shape");
        for (const char* shape : {"open", "grouped amounts", "partly paid", "paid", "deleted",
                                  "undated", "kind changed", "user snoozed", "user deleted",
                                  "user completed", "turkish text", "two customers"})
            QTest::newRow(shape) << shape;
    }
    void reminders_in_step() {
        QFETCH(QString, shape);
        const qint64 id = f->service->save_movement(
            customer_, DEBIT, shape == "grouped amounts" ? 123456789012 : 10000,
            "2024-01-10T10:00:00", shape == "turkish text" ? "Çift • ğüşıöç İ" : "Fiş 1",
            QString("2024-03-01"));
        if (shape == "partly paid") f->move(customer_, COLLECTED, 2500, "2024-02-01T10:00:00");
        if (shape == "paid") f->move(customer_, COLLECTED, 10000, "2024-02-01T10:00:00");
        if (shape == "deleted") f->service->delete_movement(id, "yanlış");
        if (shape == "undated" || shape == "kind changed")
            f->service->save_movement(customer_, shape == "kind changed" ? PAID_OUT : DEBIT, 10000,
                                      "2024-01-10T10:00:00", "", QString(), id);
        if (shape == "user snoozed")
            f->service->reminder_action(reminder_of(id).integer("id"), QString("2024-03-09T10:00"));
        if (shape == "user deleted") f->service->delete_reminder(reminder_of(id).integer("id"));
        if (shape == "user completed")
            f->service->reminder_action(reminder_of(id).integer("id"), std::nullopt, true);
        if (shape == "turkish text")
            f->service->save_customer({{"title", "Şükrü Ağaoğlu"}}, customer_);
        // The second customer still owes 600 of 700 while the first has paid nothing, so payments
        // must be set against debits customer by customer.
        if (shape == "two customers") {
            const qint64 other = f->customer("İkinci");
            f->move(other, DEBIT, 700, "2024-01-11T10:00:00", QString("2024-02-29"));
            f->move(other, COLLECTED, 100, "2024-01-12T10:00:00");
        }
        // Checked before the restart, so that the synchronisation done there cannot put things
        // right first. The 1 is the company the fixture starts with.
        QVERIFY(!due_reminders::out_of_step(f->db->connection(), 1));

        // Another program holds the write lock: building the service must not wait for it.
        const SqliteHandle other =
            open_sqlite(f->dir.filePath("cari.sqlite3"), SQLITE_OPEN_READWRITE);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. Other connections can still read, so the restart can compare but not write.
        QCOMPARE(sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const int audits = f->count("SELECT COUNT(*) FROM audit");
        // refusal_of gives "(no refusal)" when nothing was thrown; an attempt to write during the
        // restart would run into the lock.
        QCOMPARE(refusal_of([&] { f->restart(); }), QStringLiteral("(no refusal)"));
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit"), audits);
        sqlite3_exec(other.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Reminders that differ from what their movements want are found by the comparison and
    // brought in line when the service is built.
    void reminders_out_of_step_data() {
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<QString>("audit");
        const QString updated = QStringLiteral("Otomatik vade hatırlatması güncellendi");
        QTest::newRow("description") << "UPDATE reminders SET description='x'" << updated;
        QTest::newRow("title") << "UPDATE reminders SET title='Vade • Başka'" << updated;
        // NULL has a row of its own because in SQL a comparison with it by = or <> yields NULL,
        // neither true nor false, and a plain test for difference would pass over it.
        QTest::newRow("amount absent") << "UPDATE reminders SET expected_amount=NULL" << updated;
        QTest::newRow("amount") << "UPDATE reminders SET expected_amount=1" << updated;
        QTest::newRow("event") << "UPDATE reminders SET event_at='2024-03-01T10:00:00'" << updated;
        QTest::newRow("source date")
            << "UPDATE reminders SET source_due_date='2024-02-01'" << updated;
        QTest::newRow("source date absent")
            << "UPDATE reminders SET source_due_date=NULL" << updated;
        // The debt is open while the reminder says it was closed by the program; it must be opened
        // again, and this counts as an update.
        QTest::newRow("closed by mistake")
            << "UPDATE reminders SET auto_closed=1, done=1" << updated;
        QTest::newRow("missing") << "DELETE FROM reminders"
                                 << "Otomatik vade hatırlatması oluşturuldu";
        QTest::newRow("debit deleted behind its back")
            << "UPDATE movements SET deleted_at='2024-02-01T00:00:00'"
            << "Vade hatırlatması pasifleştirildi";
        // 100000 of the 123456 is paid, so 23456 remains and the reminder needs updating, not
        // closing.
        QTest::newRow("paid behind its back")
            << "INSERT INTO movements(customer_id, kind, amount, occurred_at, user_id, created_at) "
               "VALUES(1, 'Tahsilat', 100000, '2024-02-01T00:00:00', 1, 'x')"
            << updated;
    }
    void reminders_out_of_step() {
        QFETCH(QString, tampering);
        QFETCH(QString, audit);
        const qint64 id = dated(123456, "2024-03-01");
        f->db->connection().exec(tampering);
        // Asked on both sides of the restart: first to show that the comparison sees the
        // tampering, then that the repair satisfies it.
        QVERIFY(due_reminders::out_of_step(f->db->connection(), 1));
        f->restart();
        QVERIFY(!due_reminders::out_of_step(f->db->connection(), 1));
        // Making the debit already wrote one "oluşturuldu" line, so a missing reminder made again
        // brings that count to 2; the other kinds of line are written for the first time, giving
        // 1.
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit WHERE action=?", {audit}),
                 1 + (audit.contains("oluşturuldu") ? 1 : 0));
        QCOMPARE(f->count("SELECT COUNT(*) FROM reminders WHERE movement_id=?", {id}), 1);
    }

    // The comparison of one company leaves another company's reminders alone, even those it
    // would change, and those whose debit was deleted behind their back.
    void another_companys_reminders_are_left_alone() {
        const qint64 branch = f->service->save_company("Şube");
        f->service->set_active_company(branch);
        const qint64 other = f->customer("Şube Carisi");
        const qint64 open =
            f->move(other, DEBIT, 5000, "2024-01-10T10:00:00", QString("2024-03-01"));
        const qint64 gone =
            f->move(other, DEBIT, 6000, "2024-01-10T10:00:00", QString("2024-03-02"));
        f->db->connection().exec("UPDATE reminders SET description='x' WHERE movement_id=?",
                                 {open});
        f->db->connection().exec("UPDATE movements SET deleted_at='2024-02-01T00:00:00' WHERE id=?",
                                 {gone});
        f->service->set_active_company(1);
        // The same rows are judged for two companies: nothing to do for company 1, work to do for
        // the branch. The argument decides, not the active company.
        QVERIFY(!due_reminders::out_of_step(f->db->connection(), 1));
        QVERIFY(due_reminders::out_of_step(f->db->connection(), branch));
        f->restart();
        // Company 1 was made active before the restart, so the "x" is still there and the reminder
        // of the deleted debit is not closed.
        QCOMPARE(reminder_of(open).text("description"), QStringLiteral("x"));
        QCOMPARE(reminder_of(gone).integer("auto_closed"), 0);
    }
};

QTEST_GUILESS_MAIN(TestCollections)
#include "test_collections.moc"
