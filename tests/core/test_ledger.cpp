/*
 * Drives the ledger service through customers, movements, balances, lists and deletion, and checks
 * the stored rows, the refusal messages and the audit trail. Each test builds its customers and
 * movements through the fixture, acts through the service and then reads back through the service
 * or by SQL. Amounts are whole numbers in the smallest unit, and the fixture's clock stands at 15
 * March 2024, 12:00, so dates and overdue states are fixed. A refused action is expected to change
 * nothing, and several tests count audit rows to prove it.
 */
#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

namespace {

// The kind is stored as this text. The first and the last raise a customer's balance, the middle
// two lower it.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString CREDIT = QStringLiteral("Alacaklandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QString PAID_OUT = QStringLiteral("Ödeme");

// One field of each row, in row order, so that lists can be compared with their ordering.
QStringList column(const Records& rows, const QString& name) {
    QStringList values;
    for (const Record& row : rows) values << row.text(name);
    return values;
}

}  // namespace

// Every test and every data row starts from an empty ledger, which is why some tests can rely on
// fixed ids and codes.
class TestLedger : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

private slots:
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    void customer_codes_follow_the_sequence() {
        for (int i = 1; i <= 5; ++i) f->customer(QStringLiteral("Cari %1").arg(i));
        QCOMPARE(f->service->customer(1).text("code"), QStringLiteral("CR-000001"));
        // Removing the newest customer must not free its number: the next one gets 6, not 5 again.
        f->service->delete_customer(5);
        const qint64 sixth = f->customer("Altıncı");
        QCOMPARE(f->service->customer(sixth).text("code"), QStringLiteral("CR-000006"));
        // A code an import brought in is skipped instead of failing every new customer.
        f->db->connection().exec("INSERT INTO customers(code, title, created_at, company_id) "
                                 "VALUES('CR-000008', 'İthal', 'x', 1)");
        QCOMPARE(f->service->customer(f->customer("Sonraki")).text("code"), QStringLiteral("CR-000009"));
    }

    void customer_with_title_only_takes_defaults() {
        // The blanks around the title are removed before it is stored.
        const qint64 id = f->customer("  Ahmet Yılmaz  ");
        const Record row = f->service->customer(id);
        QCOMPARE(row.text("title"), QStringLiteral("Ahmet Yılmaz"));
        QCOMPARE(row.integer("credit_limit"), 0);
        QCOMPARE(row.integer("active"), 1);
        QCOMPARE(row.integer("blacklisted"), 0);
        QCOMPARE(row.integer("company_id"), 1);
        // QString() equals an empty string in this comparison, so the fields may hold either null
        // or empty text.
        for (const char* field : {"contact", "phone", "phone2", "email", "address", "city",
                                  "district", "tax_office", "tax_number", "note"})
            QCOMPARE(row.text(field), QString());
        const Record audit = *f->db->one("SELECT * FROM audit WHERE action='Cari eklendi'");
        // A new record has no earlier state, so before is null. Only the start of the JSON is
        // fixed here, with the title as the first key.
        QVERIFY(audit.text("detail").startsWith("{\"before\": null, \"after\": {\"title\": \"Ahmet Yılmaz\", "));
        QCOMPARE(audit.integer("user_id"), f->user_id);
    }

    // The limit must be a whole number from 0 to MAX_CENTS. Its type counts as well as its value:
    // the text 100, 10.5 and true are refused, not converted.
    void customer_card_is_checked_data() {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("message");
        const QString limit = "Borç limiti geçersiz.";
        QTest::newRow("blank title") << QVariantMap{{"title", "   "}} << "Ünvan / Ad Soyad zorunludur.";
        QTest::newRow("negative limit") << QVariantMap{{"title", "A"}, {"credit_limit", -1}} << limit;
        QTest::newRow("limit above max") << QVariantMap{{"title", "A"}, {"credit_limit", MAX_CENTS + 1}} << limit;
        QTest::newRow("limit as text") << QVariantMap{{"title", "A"}, {"credit_limit", "100"}} << limit;
        QTest::newRow("limit as real") << QVariantMap{{"title", "A"}, {"credit_limit", 10.5}} << limit;
        QTest::newRow("limit as flag") << QVariantMap{{"title", "A"}, {"credit_limit", true}} << limit;
    }
    void customer_card_is_checked() {
        QFETCH(QVariantMap, fields);
        QFETCH(QString, message);
        QCOMPARE(refusal_of([&] { f->service->save_customer(fields); }), message);
        // The check comes before any writing, so neither a customer nor an audit entry may remain.
        QCOMPARE(f->count("SELECT COUNT(*) FROM customers"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM audit"), 0);
    }

    // Each row describes the card, an earlier debit, the new movement and whether the user
    // confirmed the warning. A warning can be confirmed away, whereas a refusal for an inactive
    // customer or a bad amount or kind cannot.
    void movement_rules_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("blacklisted");
        QTest::addColumn<bool>("active");
        QTest::addColumn<qint64>("opening");  // debit recorded first
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("message");  // empty: accepted
        const QString over = "Borç limiti aşılıyor. Uyarıyı onaylayarak devam edebilirsiniz.";
        const QString black = "Cari kara listede. Uyarıyı onaylayarak devam edebilirsiniz.";
        const QString passive = "Pasif cariye hareket girilemez. Önce cari kartını etkinleştirin.";
        // A limit of 0 means no limit, so even the largest amount passes.
        QTest::newRow("no limit") << qint64(0) << false << true << qint64(0) << DEBIT << MAX_CENTS << false << "";
        // 90000 + 10000 equals the limit and is accepted; one more in the next row makes 100001
        // and needs confirmation.
        QTest::newRow("up to the limit") << qint64(100000) << false << true << qint64(90000) << DEBIT << qint64(10000) << false << "";
        QTest::newRow("one kurus over") << qint64(100000) << false << true << qint64(90000) << DEBIT << qint64(10001) << false << over;
        QTest::newRow("over, confirmed") << qint64(100000) << false << true << qint64(90000) << DEBIT << qint64(10001) << true << "";
        // The balance would reach 140000, yet no warning comes: the limit guards debits, not
        // payments out, though both raise the balance.
        QTest::newRow("payment out over limit") << qint64(100000) << false << true << qint64(90000) << PAID_OUT << qint64(50000) << false << "";
        QTest::newRow("blacklisted one kurus") << qint64(0) << true << true << qint64(0) << DEBIT << qint64(1) << false << black;
        // The blacklist stops new debt but still lets money come in.
        QTest::newRow("blacklisted collection") << qint64(0) << true << true << qint64(0) << COLLECTED << qint64(1) << false << "";
        QTest::newRow("blacklisted confirmed") << qint64(0) << true << true << qint64(0) << DEBIT << qint64(1) << true << "";
        // Confirmation does not help here; the card has to be made active first.
        QTest::newRow("inactive confirmed") << qint64(0) << false << false << qint64(0) << DEBIT << qint64(1) << true << passive;
        QTest::newRow("inactive collection") << qint64(0) << false << false << qint64(0) << COLLECTED << qint64(1) << false << passive;
        // Both reasons apply and the blacklist is reported first. Swapping the two checks would
        // change this message.
        QTest::newRow("inactive blacklisted") << qint64(0) << true << false << qint64(0) << DEBIT << qint64(1) << false << black;
        QTest::newRow("zero amount") << qint64(0) << false << true << qint64(0) << DEBIT << qint64(0) << false
                                     << "Geçerli işlem türü ve sıfırdan büyük tutar gerekli.";
        QTest::newRow("above max") << qint64(0) << false << true << qint64(0) << DEBIT << MAX_CENTS + 1 << false
                                   << "Geçerli işlem türü ve sıfırdan büyük tutar gerekli.";
        QTest::newRow("unknown kind") << qint64(0) << false << true << qint64(0) << "Virman" << qint64(5) << false
                                      << "Geçerli işlem türü ve sıfırdan büyük tutar gerekli.";
    }
    void movement_rules() {
        QFETCH(qint64, limit);
        QFETCH(bool, blacklisted);
        QFETCH(bool, active);
        QFETCH(qint64, opening);
        QFETCH(QString, kind);
        QFETCH(qint64, amount);
        QFETCH(bool, allow);
        QFETCH(QString, message);
        const qint64 id = f->customer("Müşteri");
        // The opening debit goes in while the card still has its defaults. The limit and flags
        // follow, so the setup itself cannot be refused.
        if (opening) f->move(id, DEBIT, opening);
        // With an id the call changes the existing card instead of adding a new one.
        f->service->save_customer({{"title", "Müşteri"}, {"credit_limit", limit},
                                   {"blacklisted", blacklisted}, {"active", active}}, id);
        // Taken after the setup, which has written audit rows of its own, so the later comparison
        // sees only the tested call.
        const int audits = f->count("SELECT COUNT(*) FROM audit");
        const QString refusal = refusal_of([&] {
            f->service->save_movement(id, kind, amount, "2024-03-01T09:00:00", "", {}, {}, allow);
        });
        // refusal_of gives this fixed text when the call goes through, so an accepted row is
        // compared as strictly as a refused one.
        QCOMPARE(refusal, message.isEmpty() ? QStringLiteral("(no refusal)") : message);
        if (!message.isEmpty()) QCOMPARE(f->count("SELECT COUNT(*) FROM audit"), audits);
    }

    // An edit replaces the old amount in the balance before the limit is tested. Starting from
    // 50000 + 50000 at a limit of 100000, 60000 would give 110000 and is refused, while 40000
    // gives 90000 and passes. If the old amount were still counted, 40000 would fail too, with
    // 140000.
    void editing_tests_the_changed_balance() {
        const qint64 id = f->customer("Limitli", {{"credit_limit", qint64(100000)}});
        f->move(id, DEBIT, 50000);
        const qint64 edited = f->move(id, DEBIT, 50000);
        QCOMPARE(refusal_of([&] {
                     // The last argument names the movement to change; without it a new one is
                     // added.
                     f->service->save_movement(id, DEBIT, 60000, "2024-01-10T10:00:00", "", {}, edited);
                 }),
                 QStringLiteral("Borç limiti aşılıyor. Uyarıyı onaylayarak devam edebilirsiniz."));
        f->service->save_movement(id, DEBIT, 40000, "2024-01-10T10:00:00", "indirim", {}, edited);
        QCOMPARE(f->service->balance(id), 90000);
        const Record row = *f->db->one("SELECT * FROM movements WHERE id=?", {edited});
        QCOMPARE(row.text("updated_at"), QStringLiteral("2024-03-15T12:00:00"));
        QCOMPARE(row.text("description"), QStringLiteral("indirim"));
        const qint64 other = f->customer("Başka");
        // A movement can be edited only under its own customer, so it cannot be moved to another
        // one this way.
        QCOMPARE(refusal_of([&] {
                     f->service->save_movement(other, DEBIT, 100, "2024-01-10T10:00:00", "", {}, edited);
                 }),
                 QStringLiteral("Hareket bulunamadı."));
    }

    void movement_dates() {
        const qint64 id = f->customer("Tarih");
        const QString future = "Geleceğe hareket kaydedilemez; vade veya hatırlatma kullanın.";
        // Two minutes ahead of the clock is refused, whereas the 30 seconds in the next step fall
        // within the allowed minute.
        QCOMPARE(refusal_of([&] { f->move(id, COLLECTED, 100, "2024-03-15T12:02:00"); }), future);
        const qint64 soon = f->move(id, COLLECTED, 100, "2024-03-15T12:00:30");
        // A date without a time is stored as midnight of that day.
        const qint64 day = f->move(id, COLLECTED, 100, "2024-03-14");
        // The fraction is cut off, not rounded: 15.750 is stored as 15.
        const qint64 fraction = f->move(id, COLLECTED, 100, "2024-03-14T08:30:15.750");
        QCOMPARE(f->db->one("SELECT occurred_at FROM movements WHERE id=?", {soon})->text("occurred_at"),
                 QStringLiteral("2024-03-15T12:00:30"));
        QCOMPARE(f->db->one("SELECT occurred_at FROM movements WHERE id=?", {day})->text("occurred_at"),
                 QStringLiteral("2024-03-14T00:00:00"));
        QCOMPARE(f->db->one("SELECT occurred_at FROM movements WHERE id=?", {fraction})->text("occurred_at"),
                 QStringLiteral("2024-03-14T08:30:15"));

        // A due date belongs to a debit; with a collection it is refused rather than ignored.
        QCOMPARE(refusal_of([&] { f->move(id, COLLECTED, 100, "2024-03-01T00:00:00", QString("2024-04-01")); }),
                 QStringLiteral("Tahsilat vadesi yalnızca Borçlandır işleminde kullanılır."));
        // An empty due date is stored as null, so the movement does not count as having one.
        const qint64 undated = f->move(id, DEBIT, 100, "2024-03-01T00:00:00", QString(""));
        QVERIFY(f->db->one("SELECT due_date FROM movements WHERE id=?", {undated})->is_null("due_date"));
    }

    // The clock stands at 12:00:00; a moment is refused when it is more than a minute ahead,
    // its fraction of a second counted.
    void movement_one_minute_ahead_data() {
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exactly 60 s") << "2024-03-15T12:01:00" << true;
        QTest::newRow("60.0 s with fraction") << "2024-03-15T12:01:00.000" << true;
        // The test must use the time as given. Stored times lose their fraction, and 12:01:00.900
        // cut to 12:01:00 would wrongly look like exactly 60 seconds.
        QTest::newRow("60.9 s") << "2024-03-15T12:01:00.900" << false;
        QTest::newRow("60.001 s") << "2024-03-15T12:01:00.001" << false;
        QTest::newRow("59.9 s") << "2024-03-15T12:00:59.900" << true;
        QTest::newRow("61 s") << "2024-03-15T12:01:01" << false;
    }
    void movement_one_minute_ahead() {
        QFETCH(QString, at);
        QFETCH(bool, accepted);
        const qint64 id = f->customer("Sınır");
        const QString refusal = refusal_of([&] { f->move(id, COLLECTED, 100, at); });
        QCOMPARE(refusal, accepted ? QStringLiteral("(no refusal)")
                                   : QStringLiteral("Geleceğe hareket kaydedilemez; vade veya "
                                                    "hatırlatma kullanın."));
        // The ledger is new for each row, so the count shows whether this one movement was stored.
        QCOMPARE(f->count("SELECT COUNT(*) FROM movements"), accepted ? 1 : 0);
    }

    // Debits and payments out add, credits and collections subtract: 100000 + 5000 - 20000 - 30000
    // = 55000. Three ways of asking, the totals, the balance and the customer list, must agree on
    // it.
    void totals_follow_the_sign_rule() {
        const qint64 id = f->customer("Toplam");
        f->move(id, DEBIT, 100000);
        f->move(id, PAID_OUT, 5000);
        f->move(id, CREDIT, 20000);
        f->move(id, COLLECTED, 30000, "2024-02-01T10:00:00");
        const CustomerTotals totals = f->service->customer_totals(id);
        QCOMPARE(totals[DEBIT], 100000);
        QCOMPARE(totals[PAID_OUT], 5000);
        QCOMPARE(totals[CREDIT], 20000);
        QCOMPARE(totals[COLLECTED], 30000);
        QCOMPARE(totals["balance"], 55000);
        QCOMPARE(f->service->balance(id), 55000);
        const Record listed = f->service->customers().front();
        // The list folds the four kinds into two sums: 100000 + 5000 on the debit side and 20000 +
        // 30000 on the credit side.
        QCOMPARE(listed.integer("debit"), 105000);
        QCOMPARE(listed.integer("credit"), 50000);
        QCOMPARE(listed.integer("balance"), 55000);
        QCOMPARE(listed.text("last_transaction"), QStringLiteral("2024-02-01T10:00:00"));
        const Records list = f->service->movements(id);
        QCOMPARE(list.size(), size_t(4));
        // Movements run from oldest to newest, so the one from February is last although the
        // amounts were entered in another order of kinds.
        QCOMPARE(list.back().text("kind"), COLLECTED);
        // The rows carry the name of the user who recorded them, not just an id.
        QCOMPARE(list.front().text("username"), QStringLiteral("yonetici"));
    }

    // Deletion marks the row with time and user instead of removing it. Every balance, list and
    // last date must therefore leave marked rows out.
    void deleted_movement_counts_nowhere_but_stays() {
        const qint64 id = f->customer("Silinen");
        f->move(id, DEBIT, 1000, "2024-01-01T10:00:00");
        const qint64 late = f->move(id, DEBIT, 500, "2024-02-01T10:00:00");
        // A reason of blanks counts as none, and the movement stays in force.
        QCOMPARE(refusal_of([&] { f->service->delete_movement(late, "  "); }),
                 QStringLiteral("Silme nedeni gerekli."));
        f->service->delete_movement(late, "yanlış giriş");
        QCOMPARE(f->service->balance(id), 1000);
        // The last transaction falls back to the January movement once the later one is deleted.
        QCOMPARE(f->service->customers().front().text("last_transaction"), QStringLiteral("2024-01-01T10:00:00"));
        QCOMPARE(f->service->movements(id).size(), size_t(1));
        const Record row = *f->db->one("SELECT * FROM movements WHERE id=?", {late});
        QCOMPARE(row.text("deleted_at"), QStringLiteral("2024-03-15T12:00:00"));
        QCOMPARE(row.integer("deleted_by"), f->user_id);
        QVERIFY(f->db->one("SELECT detail FROM audit WHERE action='Hareket silindi'")
                    ->text("detail").endsWith("\"reason\": \"yanlış giriş\"}"));
        // A marked movement is treated as not found, so the first deletion's time, user and reason
        // cannot be overwritten.
        QCOMPARE(refusal_of([&] { f->service->delete_movement(late, "tekrar"); }),
                 QStringLiteral("Hareket bulunamadı."));
    }

    void deleting_a_customer_removes_everything_on_it() {
        const qint64 id = f->customer("Silinecek");
        const qint64 keep = f->customer("Kalacak");
        // The due date gives this movement a reminder, and the action below gives it a tracking
        // record, so each related table has something to remove.
        const qint64 dated = f->move(id, DEBIT, 1000, "2024-01-01T10:00:00", QString("2024-02-01"));
        f->move(id, DEBIT, 500);
        // Already marked as deleted before the customer goes: it tells apart the preview, which
        // leaves it out, and the real removal, which takes it too.
        f->service->delete_movement(f->move(id, COLLECTED, 200), "hata");
        f->move(keep, DEBIT, 700, "2024-01-01T10:00:00", QString("2024-02-01"));
        f->service->collection_action(dated, "Arandı", "ulaşılamadı");
        const DeletePreview preview = f->service->customer_delete_preview(id);
        // Live movements only: 1000 and 500, which also make the balance of 1500.
        QCOMPARE(preview.movements, 2);
        QCOMPARE(preview.reminders, 1);
        QCOMPARE(preview.tracking, 1);
        QCOMPARE(preview.balance, 1500);
        QCOMPARE(preview.customer.text("title"), QStringLiteral("Silinecek"));

        f->service->delete_customer(id);
        QCOMPARE(refusal_of([&] { f->service->customer(id); }), QStringLiteral("Cari bulunamadı."));
        // Here rows really leave the tables, unlike a deleted movement. The raw count would still
        // see marked ones.
        for (const char* table : {"movements", "reminders"})
            QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_id=?").arg(table), {id}), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM collection_state"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM collection_notes"), 0);
        // What is left is the single movement of the other customer.
        QCOMPARE(f->count("SELECT COUNT(*) FROM movements"), 1);
        // The audit entry keeps code and title, since the card can no longer be looked up. It
        // counts 3 movements where the preview said 2, because the marked one was removed as well.
        QCOMPARE(f->db->one("SELECT detail FROM audit WHERE action='Cari silindi'")->text("detail"),
                 QStringLiteral("{\"code\": \"CR-000001\", \"title\": \"Silinecek\", \"deleted_movements\": 3, "
                                "\"deleted_reminders\": 1, \"deleted_tracking_records\": 1}"));
        QCOMPARE(refusal_of([&] { f->service->delete_customer(id); }), QStringLiteral("Cari bulunamadı."));
    }

    // The customer is made while the fixture's administrator is signed in; the user is switched
    // afterwards.
    void deleting_needs_an_administrator() {
        const qint64 id = f->customer("Korunan");
        f->service->_sign_in(add_user(*f->db, "kasiyer", "user"));
        const QString admin_only = "Bu işlem için yönetici yetkisi gerekiyor.";
        // Even the preview, which changes nothing, is kept from an ordinary user.
        QCOMPARE(refusal_of([&] { f->service->customer_delete_preview(id); }), admin_only);
        QCOMPARE(refusal_of([&] { f->service->delete_customer(id); }), admin_only);
        f->service->sign_out();
        // With nobody signed in, ordinary entries are refused too, and with a different message.
        QCOMPARE(refusal_of([&] { f->customer("Yeni"); }), QStringLiteral("Önce giriş yapın."));
        QCOMPARE(refusal_of([&] { f->move(id, DEBIT, 5); }), QStringLiteral("Önce giriş yapın."));
    }

    // Dotted and dotless i stay apart here: i finds İZMİR and ŞAHİN but not IRMAK, and ı finds
    // IRMAK. An empty search lists everybody.
    void list_search_folds_turkish_letters_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("ş finds Ş") << "ş" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("i finds İ not I") << "i" << QStringList{"İZMİR GIDA", "ŞAHİN TİCARET"};
        QTest::newRow("ı finds I") << "ırmak" << QStringList{"IRMAK LTD"};
        QTest::newRow("code") << "cr-000003" << QStringList{"IRMAK LTD"};
        QTest::newRow("phone") << "555 12" << QStringList{"İZMİR GIDA"};
        QTest::newRow("untrimmed") << " gıda" << QStringList{"İZMİR GIDA"};
        QTest::newRow("empty") << "" << QStringList{"IRMAK LTD", "İZMİR GIDA", "ŞAHİN TİCARET"};
    }
    void list_search_folds_turkish_letters() {
        QFETCH(QString, search);
        QFETCH(QStringList, titles);
        f->customer("ŞAHİN TİCARET");
        f->customer("İZMİR GIDA", {{"phone2", "0532 555 12 12"}});
        f->customer("IRMAK LTD");
        QStringList found = column(f->service->customers(search), "title");
        found.sort();
        QCOMPARE(found, titles);
    }

    // The expected titles are in the service's own order, which ignores letter case: alacaklı
    // comes before Borçlu.
    void list_filters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("all") << "Tümü" << QStringList{"alacaklı", "Borçlu", "Geciken", "Kara", "Pasif", "sıfır"};
        QTest::newRow("debtors") << "Borçlular" << QStringList{"Borçlu", "Geciken"};
        QTest::newRow("creditors") << "Alacaklılar" << QStringList{"alacaklı"};
        // Kara and Pasif have no movements, so they also count as zero; a customer may fall under
        // several filters.
        QTest::newRow("zero") << "Bakiyesi sıfır" << QStringList{"Kara", "Pasif", "sıfır"};
        QTest::newRow("overdue") << "Gecikenler" << QStringList{"Geciken"};
        QTest::newRow("blacklist") << "Kara liste" << QStringList{"Kara"};
        QTest::newRow("inactive") << "Pasif cariler" << QStringList{"Pasif"};
        // An unknown filter name hides nothing and gives the same list as the first row.
        QTest::newRow("unknown name") << "Başka" << QStringList{"alacaklı", "Borçlu", "Geciken", "Kara", "Pasif", "sıfır"};
    }
    void list_filters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        // Due in April, after the clock's date, so this customer is a debtor but not overdue.
        f->move(f->customer("Borçlu"), DEBIT, 100, "2024-01-01T10:00:00", QString("2024-04-01"));
        f->move(f->customer("alacaklı"), CREDIT, 100);
        f->customer("sıfır");
        f->customer("Kara", {{"blacklisted", 1}});
        f->customer("Pasif", {{"active", 0}});
        const qint64 late = f->move(f->customer("Geciken"), DEBIT, 100, "2024-01-01T10:00:00", QString("2024-02-01"));
        f->service->collection_action(late, "Tamamlandı");  // still overdue
        // Compared unsorted, so the order of the list is checked along with the filter.
        QCOMPARE(column(f->service->customers("", filter), "title"), titles);
    }

    void choices_name_the_list_in_its_order() {
        // Created out of order and in mixed case, so agreement with the list cannot come from
        // creation order.
        for (const char* title : {"şahin", "Ahmet", "zeki", "Bora"}) f->customer(title);
        QStringList titles;
        for (const CustomerChoice& choice : f->service->customer_choices()) {
            QCOMPARE(f->service->customer(choice.id).text("code"), choice.code);
            titles << choice.title;
        }
        QCOMPARE(titles, column(f->service->customers(), "title"));
        f->service->set_active_company(f->service->save_company("Şube"));
        // The choices follow the active company, and the new one has no customers yet.
        QVERIFY(f->service->customer_choices().empty());
    }

    // Asking for a foreign customer's card or adding to it is refused as not found, while its
    // balance reads 0 and its movements come back empty, without an error.
    void other_company_is_out_of_reach() {
        const qint64 mine = f->customer("Benim");
        f->move(mine, DEBIT, 100);
        const qint64 branch = f->service->save_company("Şube");
        f->service->set_active_company(branch);
        QCOMPARE(refusal_of([&] { f->service->customer(mine); }), QStringLiteral("Cari bulunamadı."));
        QCOMPARE(f->service->balance(mine), 0);
        QVERIFY(f->service->movements(mine).empty());
        QVERIFY(f->service->customers().empty());
        QCOMPARE(refusal_of([&] { f->move(mine, DEBIT, 5); }), QStringLiteral("Cari bulunamadı."));
        // A new customer is given to the company that is active at the time, without being told
        // which.
        const qint64 theirs = f->customer("Şubenin");
        QCOMPARE(f->service->customer(theirs).integer("company_id"), branch);
    }

    void movement_audit_detail() {
        const qint64 id = f->customer("Denetim");
        // The final true is the user's confirmation. It shows up as limit_override although this
        // customer has no limit to exceed.
        f->service->save_movement(id, DEBIT, 1250050, "2024-03-01T09:00:00", "Fatura \"12\"",
                                  QString("2024-04-01"), {}, true);
        // The whole text is compared, so key order, spacing and the escaped quotes around 12 are
        // all part of the stored format. Changing how the JSON is written breaks this test.
        QCOMPARE(f->db->one("SELECT detail FROM audit WHERE action='Hareket eklendi'")->text("detail"),
                 QStringLiteral("{\"before\": null, \"after\": {\"kind\": \"Borçlandır\", \"amount\": 1250050, "
                                "\"occurred_at\": \"2024-03-01T09:00:00\", \"description\": \"Fatura \\\"12\\\"\", "
                                "\"due_date\": \"2024-04-01\"}, \"limit_override\": true}"));
    }
};

// Starts the tests without a GUI, as the ledger service needs none.
QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
