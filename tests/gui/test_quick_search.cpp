// The window's keys, pressed as a person presses them: Ctrl+K and the quick search over the
// customers, Ctrl+1 to Ctrl+7 for the pages.
#include "tests/gui/ledger_gui.h"
#include "ui/main_window/main_window.h"

#include <QStackedWidget>

using namespace ledger_gui;

namespace {

// The position of a caption is the page number that navigate() takes, and the key's digit is one
// more: "Raporlar" is page 4 and opens with Ctrl+5. The order must follow the window's pages, and
// a page added there needs a caption here, since the rows below index this list up to PAGE_COUNT.
const QStringList CAPTIONS = {"Genel Bakış", "Cariler",   "Tahsilat Takip", "Hatırlatmalar",
                              "Raporlar",    "Yedekleme", "Ayarlar"};
// Both titles are compared with the whole list of dialogs shown, so an extra or a lacking dialog
// fails a test as well as a wrong one.
const QString SEARCH_TITLE = QStringLiteral("Hızlı cari arama");
const QString CARD_TITLE = QStringLiteral("Cari hesabı");

// The main window, active, on one of its pages, with the focus where a person would have
// left it: in the page's first text field when it has one.
struct Window {
    // The window is shown and the page chosen before a field is looked for, because isVisible()
    // holds only for widgets really on show. The Shop is declared before the Window in each test
    // and so is destroyed after it.
    Window(Shop& shop, int page) : window(*shop.service) {
        window.show();
        // Kept instead of checked here: a failed QVERIFY would leave just this constructor and the
        // test would run on. Tests that depend on the focus can check it themselves.
        active = QTest::qWaitForWindowActive(&window);
        window.navigate(page);
        // Looking only under the current page keeps the fields of the hidden pages out of the
        // choice.
        auto* pages = window.findChild<QStackedWidget*>();
        for (QLineEdit* field : pages->currentWidget()->findChildren<QLineEdit*>()) {
            if (field->isVisible() && field->isEnabled()) {
                field->setFocus();
                break;
            }
        }
    }
    // A key pressed on whatever has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the focused field first, as it would from a keyboard, so a shortcut that
        // a text field swallowed would be noticed. A page without a focused widget gets the key on
        // the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Buttons are told apart by object name, and the tests take their order in the list as the
    // order of the pages.
    QList<QPushButton*> nav() {
        QList<QPushButton*> found;
        for (QPushButton* candidate : window.findChildren<QPushButton*>())
            if (candidate->objectName() == u"nav") found.append(candidate);
        return found;
    }

    MainWindow window;
    bool active = false;
};

QLineEdit* search_text(QDialog& dialog) {
    return named(dialog, "quick_search_text");
}
// Only for the quick search dialog: the result of the lookup is dereferenced at once.
QTableView& hits(QDialog& dialog) {
    return *dialog.findChild<QTableView*>("quick_search_table");
}
QString count_text(QDialog& dialog) {
    return dialog.findChild<QLabel*>("quick_search_count")->text();
}
// Reads column 0 of the current row, whichever column is current, and gives an empty string when
// no row is chosen.
QString current_title(QDialog& dialog) {
    const QModelIndex current = hits(dialog).currentIndex();
    return current.isValid() ? hits(dialog).model()->index(current.row(), 0).data().toString()
                             : QString();
}

QStringList titles_shown(const QList<modal::Shown>& shown) {
    QStringList titles;
    for (const modal::Shown& entry : shown) titles << entry.title;
    return titles;
}

}  // namespace

// Responders are set before the key is pressed, in the order in which the dialogs will open, and
// copy what they see into locals of the test. The checks follow after the press, because a failed
// check inside a responder leaves only the lambda and not the test.
class QuickSearchTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Runs before each data row too; the tests compare the complete list of dialogs and count on
    // it starting empty.
    void init() { modal::reset(); }

    void ctrl_k_opens_the_search_on_every_page_data() {
        QTest::addColumn<int>("page");
        for (int page = 0; page < MainWindow::PAGE_COUNT; ++page)
            QTest::newRow(qPrintable(CAPTIONS[page])) << page;
    }
    void ctrl_k_opens_the_search_on_every_page() {
        QFETCH(int, page);
        Shop shop;
        shop.customer("ŞAHİN TİCARET");
        Window w(shop, page);
        QVERIFY(w.active);
        bool focused = false;
        QString typed_count;
        modal::set_next_responder([&](QDialog& dialog) {
            // The focus widget is only meaningful in an active dialog. If activation fails the
            // responder ends here, focused stays false and the check after the press fails too.
            QVERIFY(activate(dialog));
            focused = QApplication::focusWidget() == search_text(dialog);
            type_text(search_text(dialog), "şah");
            // Read before Escape closes the dialog. "şah" typed in small letters matches the one
            // customer, stored in capitals.
            typed_count = count_text(dialog);
            QTest::keyClick(search_text(dialog), Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        });
        w.press(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(focused);
        QCOMPARE(typed_count, QStringLiteral("1 cari bulundu"));
        // Escape closed the search and opened no card.
        QCOMPARE(titles_shown(modal::take_shown()), QStringList{SEARCH_TITLE});
        // Opening and leaving the search must not move the window to another page.
        QCOMPARE(w.window.current_page(), page);
    }

    // Typed key by key, as the service's folding reads it; letters typed in ASCII also find
    // the Turkish ones.
    void typing_narrows_the_list_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("Turkish capitals") << "ŞAHİN" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("Turkish small letters") << "şahin" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("ASCII letters") << "sahin" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("ı finds I only") << "ı" << QStringList{"ISPARTA HALI", "İZMİR GIDA"};
        // The code follows the order of creation: ISPARTA HALI is the third customer the test
        // adds, so moving those lines breaks this row.
        QTest::newRow("code") << "cr-000003" << QStringList{"ISPARTA HALI"};
        QTest::newRow("phone as stored") << "0532 444" << QStringList{"ACAR"};
        // The stored number has spaces and the typed one has none, so the search has to match on
        // the digits alone.
        QTest::newRow("phone without spaces") << "05324445566" << QStringList{"ACAR"};
        QTest::newRow("second phone") << "0246 222" << QStringList{"İZMİR GIDA"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void typing_narrows_the_list() {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        Shop shop;
        shop.customer("ŞAHİN TİCARET");
        shop.customer("İZMİR GIDA", {{"phone2", "0246 222 11 00"}});
        shop.customer("ISPARTA HALI");
        shop.customer("ACAR", {{"phone", "0532 444 55 66"}});
        Window w(shop, 1);
        QStringList shown;
        QString count;
        modal::set_next_responder([&](QDialog& dialog) {
            type_text(search_text(dialog), typed);
            // Column 0 holds the titles. They are copied here, while the dialog still exists.
            shown = column_texts(hits(dialog), 0);
            count = count_text(dialog);
        });
        w.press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(shown, titles);
        // The expected count comes from the titles: two titles give "2 cari bulundu", and an empty
        // list gives the sentence for no match instead of a zero.
        QCOMPARE(count, titles.isEmpty() ? QStringLiteral("Eşleşen cari yok.")
                                         : QStringLiteral("%1 cari bulundu").arg(titles.size()));
    }

    // The arrows move the choice while the focus stays in the text; Enter opens the chosen
    // customer's card, the same card the customers page opens.
    void arrows_choose_and_enter_opens_that_card() {
        Shop shop;
        shop.customer("ALİ AKSOY");
        const qint64 second = shop.customer("ALİ BAYRAK", {{"phone", "0532 000 00 02"}});
        shop.customer("ALİ CAN");
        // Matches "ali" inside the name and not at its start, and stands last in the list, which
        // gives the arrows a fourth row to reach.
        shop.customer("HALİL");
        Window w(shop, 0);
        QStringList chosen;
        bool kept_focus = false;
        modal::set_next_responder([&](QDialog& dialog) {
            QVERIFY(activate(dialog));
            QLineEdit* text = search_text(dialog);
            type_text(text, "ali");
            // The first row is already chosen after typing, before an arrow is pressed.
            chosen << current_title(dialog);
            // From ALİ AKSOY three steps down reach ALİ BAYRAK, ALİ CAN and HALİL, and one step up
            // returns to ALİ CAN.
            for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
                QTest::keyClick(text, Qt::Key(key));
                chosen << current_title(dialog);
            }
            // Two more steps up lead from ALİ CAN to ALİ AKSOY; the Down after them ends on ALİ
            // BAYRAK, the card that Enter must open.
            QTest::keyClick(text, Qt::Key_Up);
            QTest::keyClick(text, Qt::Key_Up);
            chosen << current_title(dialog);
            QTest::keyClick(text, Qt::Key_Down);
            kept_focus = QApplication::focusWidget() == text;
            QTest::keyClick(text, Qt::Key_Return);
        });
        QString card_heading;
        // Set second because the card opens after the search; it answers that dialog and keeps its
        // heading.
        modal::set_next_responder(
            [&](QDialog& card) { card_heading = card.findChild<QLabel*>("heading")->text(); });
        w.press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(chosen, (QStringList{"ALİ AKSOY", "ALİ BAYRAK", "ALİ CAN", "HALİL", "ALİ CAN",
                                      "ALİ AKSOY"}));
        QVERIFY(kept_focus);
        QCOMPARE(titles_shown(modal::take_shown()), (QStringList{SEARCH_TITLE, CARD_TITLE}));
        QCOMPARE(card_heading, shop.service->customer(second).text("title"));
    }

    void double_click_opens_that_card() {
        Shop shop;
        shop.customer("ALİ AKSOY");
        const qint64 second = shop.customer("ALİ BAYRAK");
        Window w(shop, 2);
        QString card_heading;
        modal::set_next_responder([&](QDialog& dialog) {
            type_text(search_text(dialog), "ali");
            QTableView& table = hits(dialog);
            // Row 1 is ALİ BAYRAK. The rectangle is in viewport coordinates, so the mouse events
            // go to the viewport and not to the table.
            const QPoint centre = table.visualRect(table.model()->index(1, 0)).center();
            // An item view takes a double click on a row that was not pressed before as a mere
            // press, so the press has to come first.
            QTest::mousePress(table.viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, centre);
        });
        modal::set_next_responder(
            [&](QDialog& card) { card_heading = card.findChild<QLabel*>("heading")->text(); });
        w.press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(card_heading, shop.service->customer(second).text("title"));
    }

    // Enter without a line found keeps the search open for another try.
    void enter_without_a_match_keeps_the_search_open() {
        Shop shop;
        shop.customer("ALİ AKSOY");
        Window w(shop, 0);
        bool open_after_enter = false;
        modal::set_next_responder([&](QDialog& dialog) {
            type_text(search_text(dialog), "zz");
            QTest::keyClick(search_text(dialog), Qt::Key_Return);
            // Noted before Escape, which closes the dialog in any case.
            open_after_enter = dialog.isVisible();
            QTest::keyClick(search_text(dialog), Qt::Key_Escape);
        });
        w.press(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(open_after_enter);
        QCOMPARE(titles_shown(modal::take_shown()), QStringList{SEARCH_TITLE});
    }

    void many_matches_show_the_first_ones() {
        Shop shop;
        // Numbers padded to two digits give MÜŞTERİ 01 to MÜŞTERİ 60, sixty different names that
        // all match "müş".
        for (int i = 1; i <= 60; ++i)
            shop.customer(QStringLiteral("MÜŞTERİ %1").arg(i, 2, 10, QChar('0')));
        Window w(shop, 0);
        int rows = 0;
        QString count;
        modal::set_next_responder([&](QDialog& dialog) {
            type_text(search_text(dialog), "müş");
            rows = hits(dialog).model()->rowCount();
            count = count_text(dialog);
        });
        w.press(Qt::Key_K, Qt::ControlModifier);
        // The table stops at 50 rows while the count line still gives the full total of 60.
        QCOMPARE(rows, 50);
        QCOMPARE(count, QStringLiteral("İlk 50 cari gösteriliyor (toplam 60); aramayı daraltın."));
    }

    void ctrl_digit_opens_the_page_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("digit");
        for (int digit = 1; digit <= MainWindow::PAGE_COUNT; ++digit) {
            // From the customers page, whose search line has the focus, and from another page.
            QTest::newRow(qPrintable(QStringLiteral("Ctrl+%1 from Cariler").arg(digit)))
                << 1 << digit;
            // Each start page also meets its own digit, Ctrl+2 on page 1 and Ctrl+7 on page 6,
            // where the page must simply stay.
            QTest::newRow(qPrintable(QStringLiteral("Ctrl+%1 from Ayarlar").arg(digit)))
                << 6 << digit;
        }
    }
    void ctrl_digit_opens_the_page() {
        QFETCH(int, from);
        QFETCH(int, digit);
        Shop shop;
        Window w(shop, from);
        // The digit keys have consecutive codes, so a digit of 3 gives Key_3 and must lead to page
        // 2.
        w.press(Qt::Key_0 + digit, Qt::ControlModifier);
        QCOMPARE(w.window.current_page(), digit - 1);
        const QList<QPushButton*> nav = w.nav();
        QCOMPARE(nav.size(), MainWindow::PAGE_COUNT);
        // Checks every button, so that the one left behind is released as well as the new one
        // pressed.
        for (int i = 0; i < nav.size(); ++i) QCOMPARE(nav[i]->isChecked(), i == digit - 1);
        QVERIFY(modal::take_shown().isEmpty());
    }

    void buttons_show_their_keys() {
        Shop shop;
        Window w(shop, 0);
        QStringList tips;
        for (const QPushButton* nav : w.nav()) tips << nav->toolTip();
        QStringList expected;
        // The expected texts run from "Genel Bakış (Ctrl+1)" to "Ayarlar (Ctrl+7)"; comparing
        // whole lists also catches a missing or additional button.
        for (int i = 0; i < CAPTIONS.size(); ++i)
            expected << QStringLiteral("%1 (Ctrl+%2)").arg(CAPTIONS[i]).arg(i + 1);
        QCOMPARE(tips, expected);
    }
};

// The class with Q_OBJECT is defined in this source, so its moc output has to be included after
// it.
QTEST_MAIN(QuickSearchTest)
#include "test_quick_search.moc"
