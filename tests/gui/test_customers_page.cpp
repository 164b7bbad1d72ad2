/*
 * Runs the main window's customers page the way a shop owner uses it: adding, searching,
 * filtering, opening, editing and deleting customers. Page shows the window and goes to the list,
 * and the tests then compare the table's columns, the count label, the recorded boxes and the
 * database. Responders for dialogs are queued before the click that opens them and may queue
 * further ones for dialogs inside. The page works on a list it has read before, so rows put
 * straight into the Shop appear only after a refresh. The deletion tests also look at the safety
 * backups on disk.
 */
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/money.h"
#include "tests/gui/ledger_gui.h"
#include "ui/main_window/main_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QStackedWidget>

using namespace ledger_gui;

namespace {

// %1 is the number of rows shown, after search and filter, not the number of customers in the
// database.
const QString COUNT = QStringLiteral("%1 cari  ·  Pozitif bakiye = cariden alacağınız");
// These three are column positions in the customer table and have to follow its order of columns.
const int TITLE = 1;
const int BALANCE = 6;
const int STATUS = 7;

// The main window on the customers page, active, as the shop owner sees it.
struct Page {
    // The service belongs to the Shop, so a test declares its Shop first; the window is then
    // destroyed before it.
    explicit Page(Shop& shop) : window(*shop.service) {
        window.show();
        active = QTest::qWaitForWindowActive(&window);
        // Takes the same way as the owner, by the navigation button. From here on the page shows
        // the list as it was read.
        QTest::mouseClick(button_named(window, "Cariler"), Qt::LeftButton);
    }
    QTableView& table() { return *window.findChild<QTableView*>("customer_table"); }
    QLineEdit& search() { return *named(window, "customer_search"); }
    QComboBox& filter() { return *window.findChild<QComboBox*>("customer_filter"); }
    QString count() { return window.findChild<QLabel*>("customer_count")->text(); }
    // In the order shown, so sorting can be checked with it; tests that don't care about order
    // sort the copy.
    QStringList titles() { return column_texts(table(), TITLE); }

    MainWindow window;
    bool active = false;
};

// Sorted, so that a comparison with the page depends on which customers were found and not on
// their order.
QStringList titles_of(const Records& rows) {
    QStringList titles;
    for (const Record& row : rows) titles << row.text("title");
    titles.sort();
    return titles;
}

// Empties the record as well, which is why a loop can expect exactly one warning per round.
QList<modal::Shown> warnings() {
    return boxes_of(modal::take_shown(), modal::Kind::Warning);
}

}  // namespace

// Qt Test calls the private slots one after another, and those with a _data partner once per row
// of its table.
class CustomersPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Clears queued answers and recorded boxes before each test and each data row, so that none
    // carries over.
    void init() { modal::reset(); }

    // The whole of a first day: a new customer, a sale on account with a due date and a part
    // payment by F3, all from the keyboard and mouse.
    void shop_owner_adds_a_customer_and_books_on_the_card() {
        Shop shop;
        Page page(shop);
        QVERIFY(page.active);
        QCOMPARE(page.count(), COUNT.arg(0));

        QString typed_title;
        // Responders are used up in the order they were queued: this one fills in the new customer
        // form, the next one gets the card that opens after saving.
        modal::set_next_responder([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Yeni cari hesabı"));
            QLineEdit* title = named(dialog, "title");
            title->setFocus();
            type_text(title, "şahin");
            // Kept for a check at the end, since the dialog is gone by then.
            typed_title = title->text();
            retype(named(dialog, "phone"), "0532 111 22 33");
            QVERIFY(click(dialog, "Kaydet"));
        });
        QString card_balance;
        QStringList card_balances;
        modal::set_next_responder([&](QDialog& card) {
            QVERIFY(activate(card));
            QCOMPARE(card.windowTitle(), QStringLiteral("Cari hesabı"));
            auto* table = card.findChild<QTableView*>("movement_table");
            // Queued inside the card's responder, right before the key that opens the sale form,
            // so that it meets that form and no other.
            modal::set_next_responder([&](QDialog& sale) {
                QVERIFY(activate(sale));
                QCOMPARE(named<QComboBox>(sale, "kind")->currentText(),
                         QStringLiteral("Borçlandır"));
                QCOMPARE(QApplication::focusWidget(), named(sale, "amount"));
                // Typed without selecting the field first, so the amount has to replace the
                // starting value by itself. The stored 150000 checked below shows that it did.
                type_text(named(sale, "amount"), "1500");
                tick(named<QCheckBox>(sale, "has_due"));
                named<QDateEdit>(sale, "due_date")->setDate(QDate(2024, 4, 10));
                QVERIFY(click(sale, "Kaydet"));
            });
            table->setFocus();
            QTest::keyClick(table, Qt::Key_F1);
            // The F1 call above comes back when the sale form has closed, so the next responder is
            // queued only now, for the payment.
            modal::set_next_responder([&](QDialog& payment) {
                QVERIFY(activate(payment));
                QCOMPARE(named<QComboBox>(payment, "kind")->currentText(),
                         QStringLiteral("Tahsilat"));
                QLineEdit* amount = named(payment, "amount");
                amount->selectAll();
                type_text(amount, "400");
                // Enter moves on to the date and does not save; the form is saved by the click
                // below.
                QTest::keyClick(amount, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), named<QWidget>(payment, "occurred_at"));
                QVERIFY(click(payment, "Kaydet"));
            });
            // The payment and sale forms took the activation, so the card needs it back before
            // focus and keys work there.
            QVERIFY(activate(card));
            auto* filter = card.findChild<QComboBox*>("movement_filter");
            filter->setFocus();
            QTest::keyClick(filter, Qt::Key_F3);
            card_balances = column_texts(*table, 5);
            // The loop leaves the text of the last label with this name, or an empty text if there
            // is none, which the check below would catch.
            for (const auto* value : card.findChildren<QLabel*>("ledgerBalanceValue"))
                card_balance = value->text();
            QVERIFY(click(card, "Kapat"));
        });
        // One click runs the whole chain, from the form through the card and its two movements to
        // Kapat. Everything below looks at what it left behind.
        QVERIFY(click(page.window, "+ Yeni cari"));

        QCOMPARE(typed_title, QStringLiteral("ŞAHİN"));
        // Newest first: 150000 after the sale, then 150000 - 40000 = 110000 after the part
        // payment.
        QCOMPARE(card_balances, (QStringList{money(110000), money(150000)}));
        QCOMPARE(card_balance, money(110000));
        const Records movements =
            shop.db->rows("SELECT kind, amount, due_date FROM movements ORDER BY id");
        QCOMPARE(movements.size(), size_t(2));
        QCOMPARE(movements[0].text("kind"), QStringLiteral("Borçlandır"));
        QCOMPARE(movements[0].integer("amount"), 150000);
        QCOMPARE(movements[0].text("due_date"), QStringLiteral("2024-04-10"));
        QCOMPARE(movements[1].text("kind"), QStringLiteral("Tahsilat"));
        QCOMPARE(movements[1].integer("amount"), 40000);
        // The due date belongs to the sale; the collection is stored without one.
        QVERIFY(movements[1].is_null("due_date"));
        // The page shows the new customer and balance without an explicit refresh by the test.
        QCOMPARE(page.titles(), QStringList{"ŞAHİN"});
        QCOMPARE(column_texts(page.table(), BALANCE), QStringList{money(110000)});
        QCOMPARE(page.count(), COUNT.arg(1));
        QVERIFY(warnings().isEmpty());
    }

    void search_narrows_the_rows_as_the_service_does_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("ş finds Ş") << "ş";
        QTest::newRow("i finds İ, not I") << "i";
        QTest::newRow("ı finds I") << "ı";
        QTest::newRow("code") << "cr-000003";
        QTest::newRow("second phone") << "444";
        // The space counts as part of the search: it matches GIDA after another word, not at the
        // start of a title.
        QTest::newRow("leading space kept") << " gıda";
        QTest::newRow("nothing") << "zzz";
    }
    void search_narrows_the_rows_as_the_service_does() {
        QFETCH(QString, search);
        Shop shop;
        shop.customer("ŞAHİN TİCARET");
        shop.customer("İZMİR GIDA");
        shop.customer("ISPARTA HALI", {{"phone", "0246 222"}});
        shop.customer("Acar", {{"phone2", "0532 444"}});
        Page page(shop);
        QCOMPARE(page.count(), COUNT.arg(4));

        retype(&page.search(), search);
        // The expected rows come from the service's own search and are not written out here, so
        // the test ties the page to the service whatever its rules are.
        const QStringList expected = titles_of(shop.service->customers(search));
        // The page narrows its rows a moment after typing, so the count is polled until it fits.
        // The titles are read only after that.
        QTRY_COMPARE(page.count(), COUNT.arg(expected.size()));
        QStringList shown = page.titles();
        shown.sort();
        QCOMPARE(shown, expected);
    }

    // Keystrokes narrow what was read; the list is read again on a real refresh only.
    void search_reads_the_list_again_only_on_a_refresh() {
        Shop shop;
        shop.customer("AKIN");
        shop.customer("ARDA");
        Page page(shop);
        // Added behind the page's back, so the list already read does not contain it.
        shop.customer("ASLI");
        QTest::keyClicks(&page.search(), "a");
        // ASLI would match "a" as well; a count of 2 shows that typing did not read the list
        // again.
        QTRY_COMPARE(page.count(), COUNT.arg(2));
        // Choosing a filter is a real refresh: ASLI turns up, and the search for "a" still
        // applies. All three have no movements and so a zero balance.
        page.filter().setCurrentText("Bakiyesi sıfır");
        QCOMPARE(page.titles(), (QStringList{"AKIN", "ARDA", "ASLI"}));
        QCOMPARE(page.count(), COUNT.arg(3));
        // Makes the search "ar", which leaves ARDA alone.
        QTest::keyClick(&page.search(), Qt::Key_R);
        QTRY_COMPARE(page.titles(), QStringList{"ARDA"});
    }

    void status_text_data() {
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<int>("blacklisted");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("demo");
        QTest::addColumn<QString>("status");
        QTest::newRow("current") << false << 0 << 1 << 0 << "Güncel";
        QTest::newRow("overdue") << true << 0 << 1 << 0 << "Gecikmiş";
        // All parts together show their fixed order: the state of the balance, the blacklist,
        // inactive, then demo.
        QTest::newRow("everything but overdue")
            << false << 1 << 0 << 1 << "Güncel / Kara liste / Pasif / DEMO";
        // Gecikmiş takes the place of Güncel; the flags are added behind either one.
        QTest::newRow("overdue blacklisted") << true << 1 << 1 << 0 << "Gecikmiş / Kara liste";
        QTest::newRow("inactive demo") << false << 0 << 0 << 1 << "Güncel / Pasif / DEMO";
    }
    void status_text() {
        QFETCH(bool, overdue);
        QFETCH(int, blacklisted);
        QFETCH(int, active);
        QFETCH(int, demo);
        Shop shop;
        const qint64 id = shop.customer("DENEME");
        // Due on 1 March, so overdue on the 15th; or due next month.
        shop.move(id, "Borçlandır", 10000, "2024-01-10T10:00:00",
                  overdue ? "2024-03-01" : "2024-04-01");
        shop.set(id, "blacklisted", blacklisted);
        shop.set(id, "active", active);
        shop.set(id, "demo", demo);
        Page page(shop);
        // value(0) gives an empty text if the table has no row, so the row fails on the comparison
        // and does not crash.
        QTEST(column_texts(page.table(), STATUS).value(0), "status");
    }

    void blacklist_card_opens_the_filtered_page() {
        Shop shop;
        shop.customer("KARA", {{"blacklisted", 1}});
        shop.customer("BEYAZ");
        // Built without Page, so no button has been clicked: open_blacklist must change the page
        // and the filter on its own.
        MainWindow window(*shop.service);
        window.open_blacklist();
        QCOMPARE(window.current_page(), 1);
        // The combo box must show the filter too, or the owner would see a shortened list without
        // knowing why.
        QCOMPARE(window.findChild<QComboBox*>("customer_filter")->currentText(),
                 QStringLiteral("Kara liste"));
        QCOMPARE(column_texts(*window.findChild<QTableView*>("customer_table"), TITLE),
                 QStringList{"KARA"});
    }

    void list_sorts_by_title_and_keeps_the_chosen_customer() {
        Shop shop;
        const qint64 burak = shop.customer("BURAK");
        shop.customer("cem");
        Page page(shop);
        // The lower-case title still sorts by its letters and stands after BURAK.
        QCOMPARE(page.titles(), (QStringList{"BURAK", "cem"}));
        QVERIFY(click_row(page.table(), burak));
        // AYŞE sorts before BURAK and pushes it from the first row to the second. The selection
        // has to follow the customer's id; kept by row number it would now be on AYŞE.
        shop.customer("AYŞE");
        page.window.refresh();
        QCOMPARE(page.titles(), (QStringList{"AYŞE", "BURAK", "cem"}));
        QCOMPARE(selected(&page.table()).toLongLong(), burak);
    }

    void actions_need_a_chosen_customer() {
        Shop shop;
        shop.customer("BURAK");
        Page page(shop);
        // Nothing is selected, so each button must answer with one warning and open nothing that
        // needs a customer.
        for (const char* action : {"Cariyi aç", "Düzenle", "Cariyi sil"}) {
            QVERIFY(click(page.window, action));
            const QList<modal::Shown> shown = warnings();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Önce listeden bir kayıt seçin."));
        }
    }

    void double_click_opens_the_card_and_edit_opens_the_form() {
        Shop shop;
        const qint64 id = shop.customer("BURAK");
        Page page(shop);
        const QModelIndex row = page.table().model()->index(0, 2);
        // The row's rectangle is in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the table itself.
        const QPoint centre = page.table().visualRect(row).center();
        // A double click starts with its first press, which the test's double click lacks.
        QTest::mousePress(page.table().viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(page.table().viewport(), Qt::LeftButton, {}, centre);
        QVERIFY(click_row(page.table(), id));
        QVERIFY(click(page.window, "Düzenle"));
        // Two boxes in this order: the double click opened the card once, and Düzenle opened the
        // form instead of the card.
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, QStringLiteral("Cari hesabı"));
        QCOMPARE(shown[1].title, QStringLiteral("Cari kartını düzenle"));
    }

    void function_keys_do_nothing_on_the_main_window() {
        Shop shop;
        shop.customer("BURAK");
        Page page(shop);
        QVERIFY(page.active);
        page.table().setFocus();
        // The keys book movements inside the card. Here the table has the focus, and still no
        // dialog or message may appear.
        for (const Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
            QTest::keyClick(&page.table(), key);
        QCOMPARE(modal::take_shown(), QList<modal::Shown>());
    }

    // The balance is what remains open after the collection and decides whether the question
    // carries the extra warning.
    void deleting_a_customer_data() {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("warned");
        QTest::newRow("open balance") << qint64(50000) << true;
        QTest::newRow("settled") << qint64(0) << false;
    }
    void deleting_a_customer() {
        QFETCH(qint64, balance);
        QFETCH(bool, warned);
        Shop shop;
        const qint64 id = shop.customer("SİLİNECEK");
        shop.move(id, "Borçlandır", 80000);
        // Leaves exactly the balance of the row: 80000 - 50000 = 30000 is collected for the open
        // one, and the full 80000 for the settled one.
        shop.move(id, "Tahsilat", 80000 - balance);
        shop.customer("KALACAK");
        Page page(shop);
        const QString folder = Backups(*shop.service).folder();

        // The first time the owner says no: nothing changes and no copy is written.
        QVERIFY(click_row(page.table(), id));
        // No answer has been queued, which counts as No here.
        QVERIFY(click(page.window, "Cariyi sil"));
        QCOMPARE(shop.count("SELECT COUNT(*) FROM customers"), 2);
        QCOMPARE(backups_in(folder, PRE_DELETE_PREFIX), QStringList());
        QString expected = QStringLiteral(
                               "Bu cariyi silmek üzeresiniz.\n\nCari: SİLİNECEK\nBağlı hareket: "
                               "2\nHatırlatma: 0\nTahsilat takip kaydı: 0\nGüncel bakiye: %1\n\n")
                               .arg(money(balance));
        // The warning paragraph goes between the figures and the closing text, so the expected
        // message is put together in that order.
        if (warned)
            expected += QStringLiteral("UYARI: Bu carinin %1 açık bakiyesi bulunuyor.\n\n")
                            .arg(money(balance));
        expected += QStringLiteral(
            "Cari ve bağlı tüm kayıtlar kalıcı olarak silinecektir.\nBu işlem geri alınamaz.\n\n"
            "Devam etmek istiyor musunuz?");
        const QList<modal::Shown> asked = modal::take_shown();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, modal::Kind::Question);
        QCOMPARE(asked[0].text, expected);

        // The same deletion again, this time with a Yes. The row is still selected from the first
        // attempt.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(page.window, "Cariyi sil"));
        QCOMPARE(page.titles(), QStringList{"KALACAK"});
        // The customer's movements go with it for good; they are not just marked as deleted.
        QCOMPARE(shop.count("SELECT COUNT(*) FROM movements WHERE customer_id=?", {id}), 0);
        const QStringList copies = backups_in(folder, PRE_DELETE_PREFIX);
        QCOMPARE(copies.size(), 1);
        // validate gives back the path of a backup it accepts, so the copy is checked to be usable
        // and not merely present.
        QCOMPARE(Backups(*shop.service).validate(folder + "/" + copies[0]),
                 folder + "/" + copies[0]);
        QVERIFY(warnings().isEmpty());
    }

    void failed_safety_backup_stops_the_deletion() {
        Shop shop;
        const qint64 id = shop.customer("SİLİNECEK");
        Page page(shop);
        // Broken only after the page is open, so the failure meets the deletion and not the start
        // of the window.
        shop.break_backups();
        QVERIFY(click_row(page.table(), id));
        // The owner agrees, so the missing backup is the one thing that can stop the deletion.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(page.window, "Cariyi sil"));
        const QList<modal::Shown> shown = warnings();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("Güvenlik yedeği alınamadığı için cari silinmedi.\nYedek "
                                "alınamadı. Seçilen klasör ve yerel güvenlik klasörü erişilebilir "
                                "değil. Verileriniz değiştirilmedi."));
        // The backup comes before the deletion: when it fails, the customer must still be in the
        // database and on the page.
        QCOMPARE(shop.count("SELECT COUNT(*) FROM customers WHERE id=?", {id}), 1);
        QCOMPARE(page.titles(), QStringList{"SİLİNECEK"});
    }

    // Only the chosen folder is gone: the copy goes to the local fallback folder, the customer
    // is deleted, and the owner learns where the copy went.
    void safety_backup_in_the_fallback_folder_is_announced() {
        Shop shop;
        const qint64 id = shop.customer("SİLİNECEK");
        Page page(shop);
        // A plain file takes the place of the disk's folder. No folder can be made below a file,
        // so the chosen backup path fails while the rest of the shop's directory still works.
        QFile blocker(shop.dir.filePath("removed-disk"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        shop.service->save_settings({{"backup_dir", shop.dir.filePath("removed-disk/Yedekler")}});
        QVERIFY(click_row(page.table(), id));
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(page.window, "Cariyi sil"));
        QCOMPARE(page.titles(), QStringList());
        const QList<modal::Shown> shown = warnings();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Yerel güvenlik yedeği alındı"));
        // Either path will do: the folder that failed or the one that got the copy.
        QVERIFY2(shown[0].text.contains(shop.dir.filePath("removed-disk/Yedekler")) ||
                     shown[0].text.contains("fallback-backups"),
                 qPrintable(shown[0].text));
        // The copy in the fallback folder carries _YEREL behind the usual prefix, which tells it
        // from one in the chosen folder.
        QCOMPARE(backups_in(shop.dir.filePath("fallback-backups"),
                            PRE_DELETE_PREFIX + QStringLiteral("_YEREL"))
                     .size(),
                 1);
    }
};

// Gives this file its own main, so it runs as a test program of its own; the moc output must
// follow because the class is defined here.
QTEST_MAIN(CustomersPageTest)
#include "test_customers_page.moc"
