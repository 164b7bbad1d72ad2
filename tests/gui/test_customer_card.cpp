/*
 * Drives the customer card, the customer form and the movement form with real key presses and
 * clicks, then checks the widgets, the recorded message boxes and the database rows. A test builds
 * its own Shop, puts data in it, and shows one dialog through Card or Shown. Answers and
 * responders for nested dialogs are queued before the click or key that opens them, because the
 * results are read right after that call returns. Boxes seen on the way are collected afterwards
 * with modal::take_shown. Amounts are whole kuruş in the database and Turkish text in the fields,
 * so 1200 typed becomes 120000 stored.
 */
#include "core/money.h"
#include "tests/gui/ledger_gui.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/dialogs/customer_dialog.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/summary_money_label.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QPlainTextEdit>

using namespace ledger_gui;

namespace {

// One question covers both reasons, the blacklist and the limit, so the test compares this same
// text whichever of the two caused it.
const QString CONSENT = QStringLiteral(
    "Cari kara listede veya borç limiti aşılıyor. Bu borçlandırmayı kaydetmek istiyor musunuz?");

// The customer card shown and active, as it is once opened from the page.
struct Card {
    // Waits for the window to become active, since focus checks depend on it. The outcome is kept
    // rather than asserted, because QVERIFY can end only the function it stands in; tests that
    // rely on focus check active themselves.
    Card(Shop& shop, qint64 id) : dialog(nullptr, *shop.service, id) {
        dialog.show();
        active = QTest::qWaitForWindowActive(&dialog);
    }
    // Both lookups go by object name and are dereferenced at once, so renaming the widget in the
    // card breaks the test with a null pointer rather than a failed check.
    QTableView& table() { return *dialog.findChild<QTableView*>("movement_table"); }
    QComboBox& filter() { return *dialog.findChild<QComboBox*>("movement_filter"); }
    // The five totals in their order on the card.
    QStringList totals() {
        // The texts come in the order findChildren walks the card, and tests use positions from
        // it: index 2 is the balance. Adding or moving a SummaryMoneyLabel shifts them.
        QStringList texts;
        for (const auto* value : dialog.findChildren<SummaryMoneyLabel*>()) texts << value->text();
        return texts;
    }
    CustomerDetail dialog;
    bool active = false;
};

// A form dialog shown on its own, with the focus where it puts it.
template <typename Dialog>
struct Shown {
    // Passes the arguments on to the dialog after a null parent, so one helper serves dialogs with
    // different constructor parameters.
    template <typename... Args>
    explicit Shown(Args&&... args) : dialog(nullptr, std::forward<Args>(args)...) {
        dialog.show();
        active = QTest::qWaitForWindowActive(&dialog);
    }
    Dialog dialog;
    bool active = false;
};

// Highest id first, so the detail belongs to the latest entry of that action even when the test's
// own setup wrote earlier ones.
QString audit_detail(Shop& shop, const QString& action) {
    return shop.db->connection()
        .scalar("SELECT detail FROM audit WHERE action=? ORDER BY id DESC LIMIT 1", {action})
        .toString();
}

// Taking the boxes also empties the record, so questions and dialogs shown up to here are gone
// afterwards. A test that needs several kinds calls take_shown once and filters the list itself.
QList<modal::Shown> warnings() {
    return boxes_of(modal::take_shown(), modal::Kind::Warning);
}

// Keeps the order in which the boxes were shown and gives an empty list for none, so a test can
// compare the texts and their number in one step.
QStringList texts_of(const QList<modal::Shown>& shown) {
    QStringList texts;
    for (const modal::Shown& entry : shown) texts << entry.text;
    return texts;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per row with a fresh Shop.
class CustomerCardTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Runs before every test function and every data row, so an answer or responder left over from
    // a failed test can't reply to a dialog of the next one.
    void init() { modal::reset(); }

    // --- the card -----------------------------------------------------------------------

    void function_keys_open_their_kind_anywhere_in_the_card_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("kind");
        const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_F1, "Borçlandır"},
                                                        {Qt::Key_F2, "Alacaklandır"},
                                                        {Qt::Key_F3, "Tahsilat"},
                                                        {Qt::Key_F4, "Ödeme"}};
        // Four keys times three places give twelve rows, with names such as "Tahsilat on the
        // filter".
        for (const auto& [key, kind] : keys)
            for (const char* where : {"table", "filter", "button"})
                QTest::addRow("%s on the %s", kind, where) << int(key) << where << kind;
    }
    void function_keys_open_their_kind_anywhere_in_the_card() {
        QFETCH(int, key);
        QFETCH(QString, where);
        Shop shop;
        Card card(shop, shop.customer("BURAK"));
        QVERIFY(card.active);
        // The table is the default target; the other two are places that could swallow a key
        // before the card sees it, a combo box and a push button.
        QWidget* target = &card.table();
        if (where == u"filter") target = &card.filter();
        if (where == u"button") target = button_named(card.dialog, "Kapat");
        target->setFocus();
        QString kind;
        QString amount;
        bool focused = false;
        // The responder only notes what it sees, and the checks follow outside. A failing check
        // inside the lambda would leave just the lambda, and the test would carry on.
        modal::set_next_responder([&](QDialog& dialog) {
            kind = named<QComboBox>(dialog, "kind")->currentText();
            amount = text_of(dialog, "amount");
            // The form must be activated first, because QApplication::focusWidget reports the
            // focus of the active window.
            focused = activate(dialog) && QApplication::focusWidget() == named(dialog, "amount");
        });
        QTest::keyClick(target, Qt::Key(key));
        QTEST(kind, "kind");
        QCOMPARE(amount, QStringLiteral("0,00"));
        QVERIFY(focused);
        // Closing the movement form must not take the card down with it.
        QVERIFY(card.dialog.isVisible());
    }

    void heading_and_summary_line() {
        Shop shop;
        const qint64 id = shop.customer("BURAK", {{"note", "Cuma günleri öder"}});
        // The flags are set before the card is built below, so its heading has them from the
        // start.
        shop.set(id, "blacklisted", 1);
        shop.set(id, "active", 0);
        shop.set(id, "demo", 1);
        Card card(shop, id);
        QVERIFY(has_label(card.dialog, "BURAK"));
        // With no phone there is a placeholder, then the state, then the flags in this order. The
        // note goes on a second line of the same label.
        QVERIFY(has_label(card.dialog, QStringLiteral("CR-000001  ·  Telefon yok  ·  Pasif  ·  "
                                                      "KARA LİSTE  ·  DEMO\nCuma günleri öder")));
        // The counter example: a phone replaces the placeholder, the flags leave no empty
        // separators, and without a note there is no line break. The second customer also gets the
        // next code.
        const qint64 other = shop.customer("CEM", {{"phone", "0532"}});
        Card plain(shop, other);
        QVERIFY(has_label(plain.dialog, QStringLiteral("CR-000002  ·  0532  ·  Aktif")));
    }

    void collection_filter_keeps_running_balances() {
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        // The balance after each movement, in kuruş: 100000, then 70000 after the collection,
        // 75000 after the payment, 125000, 115000 after the credit, and 95000 at the end.
        shop.move(id, "Borçlandır", 100000, "2024-01-01T10:00:00");
        shop.move(id, "Tahsilat", 30000, "2024-01-05T10:00:00");
        shop.move(id, "Ödeme", 5000, "2024-01-07T10:00:00");
        shop.move(id, "Borçlandır", 50000, "2024-01-10T10:00:00");
        shop.move(id, "Alacaklandır", 10000, "2024-01-12T10:00:00");
        shop.move(id, "Tahsilat", 20000, "2024-01-20T10:00:00");
        Card card(shop, id);
        const QStringList totals = card.totals();
        // Sales 100000 + 50000 = 150000 and collections 30000 + 20000 = 50000. The balance is
        // 150000 - 50000 - 10000 + 5000 = 95000, followed by credits and payments.
        QCOMPARE(totals, (QStringList{money(150000), money(50000), money(95000), money(10000),
                                      money(5000)}));
        // Column 5 holds the running balance, newest movement first, so the list reads the sums
        // above backwards.
        QCOMPARE(column_texts(card.table(), 5),
                 (QStringList{money(95000), money(115000), money(125000), money(75000),
                              money(70000), money(100000)}));

        card.filter().setCurrentText("Tahsilat");
        QCOMPARE(column_texts(card.table(), 1), (QStringList{"Tahsilat", "Tahsilat"}));
        QCOMPARE(column_texts(card.table(), 0),
                 (QStringList{"20.01.2024 10:00", "05.01.2024 10:00"}));
        // The two collections keep 95000 and 70000, the balances among all movements. Summing up
        // just the visible rows would give other figures.
        QCOMPARE(column_texts(card.table(), 5), (QStringList{money(95000), money(70000)}));
        // The filter acts on the rows; the totals still cover the whole account.
        QCOMPARE(card.totals(), totals);
    }

    // The rows stop the deletion at each step in turn: at the question, at the prompt, and at the
    // check of the reason. The last one goes through.
    void deleting_a_movement_data() {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("answer");  // what the reason prompt gets; empty: cancelled
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("declined") << false << "" << false << QStringList();
        QTest::newRow("prompt cancelled") << true << "" << false << QStringList();
        // "ok:" with nothing behind it confirms the prompt with an empty text. Unlike a cancelled
        // prompt, that brings a warning.
        QTest::newRow("empty reason")
            << true << "ok:" << false << QStringList{"Silme nedeni gerekli."};
        QTest::newRow("reason") << true << "ok:yanlış cari" << true << QStringList();
    }
    void deleting_a_movement() {
        QFETCH(bool, agreed);
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        shop.move(id, "Borçlandır", 100000, "2024-01-01T10:00:00");
        const qint64 wrong = shop.move(id, "Tahsilat", 30000, "2024-01-05T10:00:00");
        Card card(shop, id);
        QVERIFY(click_row(card.table(), wrong));
        // Answers the yes/no question, which comes before the prompt for the reason.
        modal::set_next_answer(agreed ? QMessageBox::Yes : QMessageBox::No);
        QString prompt_title;
        QString prompt_label;
        // After a No there is no prompt, so no responder is queued for one.
        if (agreed)
            modal::set_next_responder([&](QDialog& dialog) {
                // The cast is unchecked and relies on the next dialog being the QInputDialog for
                // the reason. Another dialog shown in between would break it.
                auto& prompt = static_cast<QInputDialog&>(dialog);
                prompt_title = prompt.windowTitle();
                prompt_label = prompt.labelText();
                // Leaves the prompt without an entry, which stands for cancelling it.
                if (!answer.startsWith("ok:")) return;
                QLineEdit* reason = dialog.findChild<QLineEdit*>();
                reason->setFocus();
                // Drops the three characters of "ok:" and types the rest.
                type_text(reason, answer.mid(3));
                QTest::keyClick(reason, Qt::Key_Return);
            });
        QVERIFY(click(card.dialog, "Hareketi sil"));

        const QList<modal::Shown> shown = modal::take_shown();
        // The question has to be the first box recorded; the list is taken once, so the warnings
        // below come from the same copy.
        QCOMPARE(shown[0].kind, modal::Kind::Question);
        QCOMPARE(shown[0].text, QStringLiteral("Seçili hareket silinecek ve cari bakiyesi yeniden "
                                               "hesaplanacak. Devam edilsin mi?"));
        QTEST(texts_of(boxes_of(shown, modal::Kind::Warning)), "warnings");
        if (agreed) {
            QCOMPARE(prompt_title, QStringLiteral("Silme nedeni"));
            QCOMPARE(prompt_label, QStringLiteral("Denetim kaydına yazılacak nedeni girin:"));
        }
        // A deleted movement stays in the table with deleted_at filled in, so the test counts
        // marked rows instead of missing ones.
        QCOMPARE(shop.count("SELECT COUNT(*) FROM movements WHERE deleted_at IS NOT NULL"),
                 deleted ? 1 : 0);
        QCOMPARE(card.table().model()->rowCount(), deleted ? 1 : 2);
        // Without the 30000 collection the balance goes back to 100000; if nothing was deleted it
        // stays at 100000 - 30000 = 70000.
        QCOMPARE(card.totals()[2], money(deleted ? 100000 : 70000));
        // The typed reason must reach the audit entry, whose detail is JSON text.
        if (deleted)
            QVERIFY(audit_detail(shop, "Hareket silindi").contains("\"reason\": \"yanlış cari\""));
    }

    void editing_a_movement_starts_from_its_record() {
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        const qint64 sale = shop.move(id, "Borçlandır", 100000, "2024-01-01T10:00:00",
                                      QStringLiteral("2024-02-01"));
        Card card(shop, id);
        QVERIFY(click_row(card.table(), sale));
        QString info;
        // The checks in this responder end just the responder when they fail. The failure is still
        // recorded, and info stays empty for the comparison after the click.
        modal::set_next_responder([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Hareketi düzenle"));
            QVERIFY(named<QCheckBox>(dialog, "has_due")->isChecked());
            QCOMPARE(named<QDateEdit>(dialog, "due_date")->date(), QDate(2024, 2, 1));
            // The label is found by how its text begins.
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                if (label->text().startsWith("Kullanıcı:")) info = label->text();
            QLineEdit* amount = named(dialog, "amount");
            // Selecting everything makes the typed amount replace the stored one instead of being
            // added to it.
            amount->selectAll();
            type_text(amount, "1200");
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(click(card.dialog, "Hareketi düzenle"));
        // The time is that of the entry, 15.03.2024, and not the movement's own date of
        // 01.01.2024. The fixed text holds only while the test clock stands still.
        QCOMPARE(info, QStringLiteral("Kullanıcı: admin\nKayıt: 15.03.2024 12:00"));
        // Looked up by the old id: the edit changes the record in place and does not add a second
        // one.
        QCOMPARE(shop.count("SELECT amount FROM movements WHERE id=?", {sale}), 120000);
        QCOMPARE(card.totals()[2], money(120000));
    }

    void statement_button_opens_the_statement_of_the_card_customer() {
        Shop shop;
        // AHMET comes first so that a statement which merely opened on the first customer would be
        // noticed.
        shop.customer("AHMET");
        const qint64 id = shop.customer("BURAK");
        Card card(shop, id);
        QVariant chosen;
        modal::set_next_responder([&](QDialog& dialog) {
            // The combo box carries the customer id as its item data, which is what gets compared
            // with the card's id.
            chosen = named<QComboBox>(dialog, "statement_customer")->currentData();
        });
        QVERIFY(click(card.dialog, "Ekstre"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, modal::Kind::Dialog);
        QCOMPARE(shown[0].title, QStringLiteral("Cari hesap ekstresi"));
        QCOMPARE(chosen.toLongLong(), id);
        QVERIFY(card.dialog.isVisible());
    }

    void deleting_from_the_card_closes_it() {
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        Card card(shop, id);
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(card.dialog, "Cariyi sil"));
        QVERIFY(!card.dialog.isVisible());
        // The Accepted result tells the caller that the card closed because of a change, not by a
        // plain Kapat.
        QCOMPARE(card.dialog.result(), int(QDialog::Accepted));
        // The customer's row is really gone, unlike a deleted movement, which is only marked.
        QCOMPARE(shop.count("SELECT COUNT(*) FROM customers"), 0);
    }

    // --- the customer form ----------------------------------------------------------------

    void typed_title_is_upper_cased_in_turkish() {
        Shop shop;
        Shown<CustomerDialog> form(*shop.service);
        QLineEdit* title = named(form.dialog, "title");
        QCOMPARE(QApplication::focusWidget(), title);
        type_text(title, "şahin ıı");
        // Turkish casing keeps two letters apart: i becomes İ and ı becomes I. The usual
        // upper-casing would turn both into I.
        QCOMPARE(title->text(), QStringLiteral("ŞAHİN II"));
        // Position 2 lies between A and H. Replacing the text on each key could throw the cursor
        // to the end, so the test expects it at 3, just behind the new letter.
        title->setCursorPosition(2);
        type_text(title, "i");
        QCOMPARE(title->text(), QStringLiteral("ŞAİHİN II"));
        QCOMPARE(title->cursorPosition(), 3);
    }

    void stored_lower_case_title_stays_until_edited() {
        Shop shop;
        const qint64 id = shop.customer("acar ticaret");
        Shown<CustomerDialog> form(*shop.service, id);
        QLineEdit* title = named(form.dialog, "title");
        // Opening the form must not change the title by itself; otherwise saving some other field
        // would rewrite it too.
        QCOMPARE(title->text(), QStringLiteral("acar ticaret"));
        title->setFocus();
        title->end(false);
        type_text(title, "i");
        // The first typed letter upper-cases the whole title, not just itself.
        QCOMPARE(title->text(), QStringLiteral("ACAR TİCARETİ"));
    }

    void customer_form_saves_the_card() {
        Shop shop;
        Shown<CustomerDialog> form(*shop.service);
        QCOMPARE(has_label(form.dialog, "Kaydedildiğinde otomatik oluşturulur"), true);
        QCOMPARE(text_of(form.dialog, "credit_limit"), QStringLiteral("0,00"));
        // The spaces around the texts are there on purpose: title and city lose them on saving,
        // while the note below keeps its own.
        type_text(named(form.dialog, "title"), "  yeni  ");
        retype(named(form.dialog, "city"), " İzmir ");
        retype(named(form.dialog, "credit_limit"), "2500");
        auto* note = form.dialog.findChild<QPlainTextEdit*>("note");
        note->setFocus();
        type_text(note, " not ");
        // The check box is picked by position: the first one is the blacklist, as the saved record
        // shows further down.
        tick(form.dialog.findChildren<QCheckBox*>()[0]);
        QVERIFY(click(form.dialog, "Kaydet"));
        QCOMPARE(form.dialog.result(), int(QDialog::Accepted));
        // cid is empty until the form has saved, so it is checked before being dereferenced on the
        // next line.
        QVERIFY(form.dialog.cid);
        const Record saved = shop.service->customer(*form.dialog.cid);
        QCOMPARE(saved.text("title"), QStringLiteral("YENİ"));
        QCOMPARE(saved.text("city"), QStringLiteral("İzmir"));
        QCOMPARE(saved.integer("credit_limit"), 250000);
        QCOMPARE(saved.text("note"), QStringLiteral(" not "));
        QCOMPARE(saved.integer("blacklisted"), 1);
        // Not touched in the form: a new customer starts out active.
        QCOMPARE(saved.integer("active"), 1);
    }

    void refused_customer_form_keeps_its_input_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        // An emptied limit is refused and not read as zero.
        QTest::newRow("emptied limit") << "ACAR"
                                       << ""
                                       << "Geçerli tutar girin. Örnek: 12.500,50";
        QTest::newRow("no title") << ""
                                  << "10"
                                  << "Ünvan / Ad Soyad zorunludur.";
    }
    void refused_customer_form_keeps_its_input() {
        QFETCH(QString, title);
        QFETCH(QString, limit);
        Shop shop;
        Shown<CustomerDialog> form(*shop.service);
        type_text(named(form.dialog, "title"), title);
        retype(named(form.dialog, "credit_limit"), limit);
        QVERIFY(click(form.dialog, "Kaydet"));
        // value(0) gives an empty text when no warning came, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QTEST(texts_of(warnings()).value(0), "message");
        QVERIFY(form.dialog.isVisible());
        QCOMPARE(text_of(form.dialog, "title"), title);
        QCOMPARE(shop.count("SELECT COUNT(*) FROM customers"), 0);
    }

    // --- the movement form ----------------------------------------------------------------

    void limit_and_blacklist_ask_first_data() {
        QTest::addColumn<bool>("blacklisted");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("edit");  // edits the 500,00 sale instead of a new movement
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<bool>("saved");
        // Limit 1.000,00 and a balance of 900,00 (a sale of 500,00 among the movements).
        QTest::newRow("up to the limit") << false << "Borçlandır"
                                         << "100" << false << false << false << true;
        QTest::newRow("over the limit, agreed") << false << "Borçlandır"
                                                << "100,01" << false << true << true << true;
        QTest::newRow("over the limit, declined") << false << "Borçlandır"
                                                  << "100,01" << false << true << false << false;
        // An edit first takes out the old amount: 900,00 - 500,00 + 600,01 = 1.000,01 is over,
        // while 600 gives exactly 1.000,00 and passes.
        QTest::newRow("edit over the limit") << false << "Borçlandır"
                                             << "600,01" << true << true << false << false;
        QTest::newRow("edit within the limit") << false << "Borçlandır"
                                               << "600" << true << false << false << true;
        // 900,01 is well below the limit, so the question here comes from the blacklist alone.
        QTest::newRow("blacklisted, one kuruş, declined")
            << true << "Borçlandır"
            << "0,01" << false << true << false << false;
        QTest::newRow("blacklisted, agreed") << true << "Borçlandır"
                                             << "0,01" << false << true << true << true;
        QTest::newRow("blacklisted collection") << true << "Tahsilat"
                                                << "50" << false << false << false << true;
        // A payment raises the balance too, to 5.900,00 here, but the question belongs to
        // Borçlandır.
        QTest::newRow("payment over the limit") << false << "Ödeme"
                                                << "5000" << false << false << false << true;
    }
    void limit_and_blacklist_ask_first() {
        QFETCH(bool, blacklisted);
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(bool, edit);
        QFETCH(bool, asked);
        QFETCH(bool, agreed);
        QFETCH(bool, saved);
        Shop shop;
        const qint64 id = shop.customer("LİMİTLİ", {{"credit_limit", qint64(100000)}});
        const qint64 sale = shop.move(id, "Borçlandır", 50000);
        shop.move(id, "Borçlandır", 40000);
        shop.set(id, "blacklisted", blacklisted ? 1 : 0);
        // The setup may write audit entries of its own, so the test counts the difference from
        // here.
        const qint64 before = shop.count("SELECT COUNT(*) FROM audit");
        std::optional<Record> movement;
        // Relies on the list starting with the 500,00 sale and not the 400,00 one. The last check
        // of the test looks at that sale by its id.
        if (edit) movement = shop.service->movements(id).front();

        Shown<MovementDialog> form(*shop.service, id, kind, std::nullopt, movement);
        QLineEdit* field = named(form.dialog, "amount");
        field->selectAll();
        type_text(field, amount);
        named<QPlainTextEdit>(form.dialog, "description")->setPlainText("açıklama");
        // An answer is queued just for rows that expect a question, so none is left waiting in the
        // others.
        if (asked) modal::set_next_answer(agreed ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(click(form.dialog, "Kaydet"));

        const QList<modal::Shown> shown = modal::take_shown();
        const QList<modal::Shown> questions = boxes_of(shown, modal::Kind::Question);
        QCOMPARE(texts_of(questions), asked ? QStringList{CONSENT} : QStringList());
        // Reads as (saved || asked) ? 0 : 1. In each row of the table at least one of the two is
        // true, so no warning may appear.
        QCOMPARE(boxes_of(shown, modal::Kind::Warning).size(), saved || asked ? 0 : 1);
        QCOMPARE(form.dialog.isVisible(), !saved);
        // A save writes exactly one audit entry, and a declined question writes none.
        QCOMPARE(shop.count("SELECT COUNT(*) FROM audit") - before, saved ? 1 : 0);
        if (saved) {
            QCOMPARE(form.dialog.saved_kind(), kind);
            QCOMPARE(form.dialog.saved_amount(), cents(amount));
            const QString detail = audit_detail(shop, edit ? "Hareket değişti" : "Hareket eklendi");
            // The entry says whether the owner agreed to go over the limit or past the blacklist.
            // Saves that needed no question carry false.
            QVERIFY2(
                detail.contains(agreed ? "\"limit_override\": true" : "\"limit_override\": false"),
                qPrintable(detail));
        } else {
            // After a No the form stays open with what was typed, so the owner can change the
            // amount and try again.
            QCOMPARE(field->text(), amount);
            QCOMPARE(named<QPlainTextEdit>(form.dialog, "description")->toPlainText(),
                     QStringLiteral("açıklama"));
        }
        // The older sale changes only in the row that edits it and saves, to 60000. A new movement
        // or a declined edit leaves 50000.
        QCOMPARE(shop.count("SELECT amount FROM movements WHERE id=?", {sale}),
                 edit && saved ? cents(amount) : 50000);
    }

    void due_date_belongs_to_a_sale_on_account() {
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        // Without a kind the form starts on a sale on account, which is why the due date can be
        // ticked at once.
        Shown<MovementDialog> form(*shop.service, id);
        auto* has_due = named<QCheckBox>(form.dialog, "has_due");
        auto* due = named<QDateEdit>(form.dialog, "due_date");
        QCOMPARE(text_of(form.dialog, "amount"), QStringLiteral("0,00"));
        QCOMPARE(QApplication::focusWidget(), named(form.dialog, "amount"));
        QVERIFY(has_due->isEnabled());
        QVERIFY(!due->isEnabled());
        tick(has_due);
        QVERIFY(due->isEnabled());

        named<QComboBox>(form.dialog, "kind")->setCurrentText("Tahsilat");
        QVERIFY(!has_due->isEnabled());
        QVERIFY(!due->isEnabled());
        // Changing the kind disables the tick but does not remove it, so saving has to look at the
        // kind as well. The query below expects no due date although the box is still ticked.
        QVERIFY(has_due->isChecked());
        QLineEdit* amount = named(form.dialog, "amount");
        amount->selectAll();
        type_text(amount, "250");
        QVERIFY(click(form.dialog, "Kaydet"));
        QVERIFY(warnings().isEmpty());
        QCOMPARE(shop.count("SELECT COUNT(*) FROM movements WHERE due_date IS NULL AND "
                            "kind='Tahsilat' AND amount=25000"),
                 1);
    }

    void keys_walk_the_form_in_its_order() {
        Shop shop;
        Shown<MovementDialog> form(*shop.service, shop.customer("BURAK"));
        QVERIFY(form.active);
        QWidget& dialog = form.dialog;
        // Asks again on each call, because every key may have moved the focus.
        const auto focus = [] { return QApplication::focusWidget(); };
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), named<QWidget>(dialog, "occurred_at"));
        // Enter goes on to the next field like Tab and does not submit the form.
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(focus(), named<QWidget>(dialog, "description"));
        // The description has several lines, so Enter stays in it and starts a new one; Tab is the
        // way out.
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(focus(), named<QWidget>(dialog, "description"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), named<QWidget>(dialog, "has_due"));
        // The due date is disabled while its box is not ticked, so Tab passes over it to the
        // button.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), button_named(dialog, "Kaydet"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), button_named(dialog, "Vazgeç"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), named<QWidget>(dialog, "amount"));
        named<QCheckBox>(dialog, "has_due")->setFocus();
        // Space ticks the box and so enables the date, which makes it the next stop for Enter.
        QTest::keyClick(focus(), Qt::Key_Space);
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(focus(), named<QWidget>(dialog, "due_date"));
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(focus(), button_named(dialog, "Kaydet"));
        // One Enter was pressed in the description, so it holds one line break; the Tab that left
        // it put nothing in.
        QCOMPARE(named<QPlainTextEdit>(dialog, "description")->toPlainText(), QStringLiteral("\n"));
    }
};

// Supplies main with a QApplication. The moc file is included below it because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(CustomerCardTest)
#include "test_customer_card.moc"
