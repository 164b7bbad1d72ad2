/*
 * Checks the money field, which regroups its text after each edit and keeps an undo history of its
 * own. Most tests start from a text and a caret, send keys, a paste or a menu action, and compare
 * the text and often the caret that result. Refused input must leave the text alone and record no
 * undo step, while an accepted edit, regrouping included, must be exactly one step. Paste and cut
 * go through the system clipboard, which all tests share, so each paste test sets it just before
 * use.
 */
#include "core/error.h"
#include "core/money.h"
#include "tests/ui/kit_test.h"
#include "ui/money_input.h"
#include "ui/widgets.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using zembra::MoneyEdit;

namespace {

// Keys as a string: "<" is Backspace, ">" is Delete, anything else is typed.
void press(MoneyEdit& edit, const QString& keys) {
    // Keys go one at a time, so the field regroups between them and each key meets the text and
    // caret left by the one before. toLatin1() limits typed keys to Latin-1 characters.
    for (QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else if (key == u'>')
            QTest::keyClick(&edit, Qt::Key_Delete);
        else
            QTest::keyClick(&edit, key.toLatin1());
    }
}

// Fills a fresh menu from the field's present state and lists the captions that can be used, in
// menu order. Call it again after an edit, since the returned list is a snapshot.
QStringList enabled_entries(MoneyEdit& edit) {
    QMenu menu;
    edit.fill_context_menu(menu);
    QStringList entries;
    for (QAction* action : menu.actions())
        if (action->isEnabled()) entries << action->text();
    return entries;
}

}  // namespace

class MoneyEditTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }

    void typing_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("caret");  // -1 selects everything
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret_after");

        // The caret is counted in characters, dots included: eight digits and two dots put it at
        // 10.
        QTest::newRow("ten million") << "" << 0 << "10000000"
                                     << "10.000.000" << 10;
        // The first key replaces the selected 7.777 and the rest continue from there.
        QTest::newRow("over a selection") << "7.777" << -1 << "12500,50"
                                          << "12.500,50" << 9;
        // The caret stands just after the dot. Dots come from grouping and cannot be erased on
        // their own, so Backspace takes the digit before the dot, the 1, and leaves 234.
        QTest::newRow("backspace after a dot") << "1.234" << 2 << "<"
                                               << "234" << 0;
        // The mirror case: Delete in front of the dot removes the digit after it, the 2.
        QTest::newRow("delete before a dot") << "1.234" << 1 << ">"
                                             << "134" << 1;
        // The caret follows the digit just typed: 15 now comes before the dot, so it moves from 1
        // to 2.
        QTest::newRow("digit in the middle") << "1.234" << 1 << "5"
                                             << "15.234" << 2;
        // Grouping belongs to the field, so a typed dot is dropped and the caret does not move.
        QTest::newRow("dot key") << "1.234" << 5 << "."
                                 << "1.234" << 5;
        QTest::newRow("third decimal") << "1,23" << 4 << "4"
                                       << "1,23" << 4;
        QTest::newRow("second comma") << "1,2" << 3 << ","
                                      << "1,2" << 3;
        QTest::newRow("letter") << "12" << 2 << "a"
                                << "12" << 2;
        QTest::newRow("minus") << "" << 0 << "-"
                               << "" << 0;
        // Ten whole digits and two decimals are the most the field takes; with three dots and a
        // comma that makes 16 characters.
        QTest::newRow("largest amount") << "" << 0 << "9999999999,99"
                                        << "9.999.999.999,99" << 16;
        QTest::newRow("eleventh digit") << "9.999.999.999" << 13 << "9"
                                        << "9.999.999.999" << 13;
        // Position 13 is just in front of the comma, so the key would add an eleventh whole digit
        // and is refused, even though the text already has its decimals.
        QTest::newRow("decimals past the largest") << "9.999.999.999,99" << 13 << "9"
                                                   << "9.999.999.999,99" << 13;
        // A comma typed first gets a zero put before it, which is why two keys leave the caret at
        // 3.
        QTest::newRow("leading comma") << "" << 0 << ",5"
                                       << "0,5" << 3;
        // Four keys clear five characters, because the dot disappears as soon as three digits are
        // left.
        QTest::newRow("erase every digit") << "1.234" << 5 << "<<<<"
                                           << "" << 0;
        // Delete skips the dot and removes the 3, leaving 1245. The caret had two digits to its
        // left and keeps them: in 1.245 that is position 3, since the dot has moved in front of
        // the 2.
        QTest::newRow("delete a grouping dot's digit at the end") << "12.345" << 2 << ">"
                                                                  << "1.245" << 3;
    }
    void typing() {
        QFETCH(QString, initial);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        MoneyEdit edit(initial);
        // Any negative caret in the table stands for selecting the whole text.
        if (caret < 0)
            edit.selectAll();
        else
            edit.setCursorPosition(caret);
        press(edit, keys);
        QTEST(edit.text(), "text");
        QTEST(edit.cursorPosition(), "caret_after");
    }

    void keypad_decimal_key_is_not_swallowed() {
        // The keypad's decimal key is the only "." a Turkish keyboard offers there; the
        // validator regroups whatever it inserts.
        MoneyEdit edit(QStringLiteral("1234"));
        edit.setCursorPosition(2);
        QTest::keyClick(&edit, Qt::Key_Period, Qt::KeypadModifier);
        QCOMPARE(edit.text(), QStringLiteral("1.234"));
    }

    // Removing the digit and regrouping the rest are two changes to the text but one action for
    // the user. A single undo must bring back both text and caret, and nothing may remain before
    // it, since the initial text is not a step.
    void backspace_over_dot_is_one_undo_step() {
        MoneyEdit edit(QStringLiteral("1.234"));
        edit.setCursorPosition(2);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("234"));

        QTest::keySequence(&edit, QKeySequence::Undo);
        QCOMPARE(edit.text(), QStringLiteral("1.234"));
        QCOMPARE(edit.cursorPosition(), 2);
        QVERIFY(!edit.isUndoAvailable());

        QTest::keySequence(&edit, QKeySequence::Redo);
        QCOMPARE(edit.text(), QStringLiteral("234"));
        QVERIFY(!edit.isRedoAvailable());
    }

    void undo_restores_selection_with_its_caret_end() {
        MoneyEdit edit(QStringLiteral("12.345"));
        // A negative length selects to the left of position 6, so the caret ends at 3. Undo has to
        // restore that end and not just the selected range, or Shift with an arrow key would
        // extend from the wrong side.
        edit.setSelection(6, -3);  // "345", caret at its start
        QTest::keyClick(&edit, '9');
        QCOMPARE(edit.text(), QStringLiteral("129"));
        edit.undo();
        QCOMPARE(edit.selectedText(), QStringLiteral("345"));
        QCOMPARE(edit.cursorPosition(), 3);
    }

    // Backspace removes the 0, but ",5" is at once completed to "0,5" again, so only the caret has
    // moved. Neither that, nor a caret key, nor a refused letter may leave a step that would undo
    // nothing visible.
    void unchanged_text_records_no_step() {
        MoneyEdit edit(QStringLiteral("0,5"));
        edit.setCursorPosition(1);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("0,5"));
        QCOMPARE(edit.cursorPosition(), 0);
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, 'x');
        QVERIFY(!edit.isUndoAvailable());
    }

    // Text set by the program starts a new history. The step from typing 5 must be gone, or undo
    // would bring back an entry that belonged to the earlier content. The caret goes to the end,
    // position 9 in 12.500,50.
    void set_text_cannot_be_undone() {
        MoneyEdit edit;
        QTest::keyClick(&edit, '5');
        edit.setText(QStringLiteral("12500,50"));
        QCOMPARE(edit.text(), QStringLiteral("12.500,50"));
        QCOMPARE(edit.cursorPosition(), 9);
        QTest::keySequence(&edit, QKeySequence::Undo);
        QCOMPARE(edit.text(), QStringLiteral("12.500,50"));
        QVERIFY(!edit.isUndoAvailable());
    }

    // Typed letters are refused, but setting text from code keeps what cannot be read as an
    // amount, so nothing is silently lost.
    void set_text_keeps_what_it_cannot_format() {
        MoneyEdit edit(QStringLiteral("abc"));
        QCOMPARE(edit.text(), QStringLiteral("abc"));
    }

    void money_line_shows_the_edit_form_grouped() {
        // The amount is given in hundredths, so 1250050 stands for 12.500,50. The line has no
        // parent here, so the unique_ptr has to delete it.
        std::unique_ptr<MoneyEdit> edit(zembra::money_line(zembra::edit_money(1250050)));
        QCOMPARE(edit->text(), QStringLiteral("12.500,50"));
        // The alignment also carries vertical bits, which the mask removes before the comparison.
        QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(!edit->acceptDrops());
    }

    void history_keeps_the_last_hundred_steps() {
        MoneyEdit edit;
        // Even steps type a 1 and odd steps erase it, so each of the 101 keys changes the text and
        // records a step. The last one, i = 100, is even and leaves "1".
        for (int i = 0; i < 101; ++i) QTest::keyClick(&edit, i % 2 ? Qt::Key_Backspace : Qt::Key_1);
        QCOMPARE(edit.text(), QStringLiteral("1"));
        int undone = 0;
        while (edit.isUndoAvailable()) {
            edit.undo();
            ++undone;
        }
        QCOMPARE(undone, 100);
        // The state before the very first edit (empty) is gone; the oldest kept is "1".
        QCOMPARE(edit.text(), QStringLiteral("1"));
    }

    // Each typed digit is its own step, so one undo turns 12 into 1. Typing 3 then starts a new
    // branch, and the undone 2 can no longer be redone.
    void new_edit_clears_redo() {
        MoneyEdit edit;
        QTest::keyClicks(&edit, QStringLiteral("12"));
        edit.undo();
        QVERIFY(edit.isRedoAvailable());
        QTest::keyClick(&edit, '3');
        QVERIFY(!edit.isRedoAvailable());
        QCOMPARE(edit.text(), QStringLiteral("13"));
    }

    void paste_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("select_all");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");

        // A currency mark after the amount is stripped before the text is checked, so an amount
        // copied from a list can be pasted back.
        QTest::newRow("display form with TL") << "" << false << "1.234,5 TL"
                                              << "1.234,5";
        // Spaces around the text and before the sign are dropped too.
        QTest::newRow("lira sign") << "" << false << " 1.500 ₺ "
                                   << "1.500";
        // Only trailing marks are stripped; a sign in front makes the whole paste invalid.
        QTest::newRow("leading lira sign") << "" << false << "₺1.500"
                                           << "";
        QTest::newRow("TL then lira sign") << "" << false << "12 ₺ TL"
                                           << "12";
        QTest::newRow("plain digits") << "" << false << "12500,5"
                                      << "12.500,5";
        QTest::newRow("largest amount") << "" << false << "9999999999,99"
                                        << "9.999.999.999,99";
        // Ten billion has eleven whole digits, one over the limit. The paste is refused as a whole
        // and not cut short to fit.
        QTest::newRow("over the largest amount") << "" << false << "10000000000"
                                                 << "";
        // A dot may only separate groups of three digits. Reading 12.34 as either 1234 or 12,34
        // would be a guess at the amount, so it is refused.
        QTest::newRow("dot as decimal point") << "" << false << "12.34"
                                              << "";
        QTest::newRow("english grouping") << "" << false << "1,234.56"
                                          << "";
        QTest::newRow("dot decimals") << "" << false << "1234.56"
                                      << "";
        // This is the typographic minus, U+2212; the next row uses the ordinary hyphen. Both are
        // refused, so the sign is never dropped to leave a positive amount.
        QTest::newRow("minus sign") << "" << false << "−5"
                                    << "";
        QTest::newRow("hyphen minus") << "" << false << "-5"
                                      << "";
        // A comma is always the decimal sign, so this reads as three decimals and not as one
        // thousand two hundred and thirty-four.
        QTest::newRow("three decimals") << "" << false << "1,234"
                                        << "";
        // The TL mark is matched by case, so the lower-case form counts as letters.
        QTest::newRow("lower-case tl") << "" << false << "5 tl"
                                       << "";
        // The clipboard text is valid by itself, but at the caret it would give 2,31,5. What
        // counts is the combined result.
        QTest::newRow("would make a second comma") << "2,3" << false << "1,5"
                                                   << "2,3";
        QTest::newRow("replaces the selection") << "1.234" << true << "56"
                                                << "56";
        QTest::newRow("appended at the caret") << "12" << false << "345"
                                               << "12.345";
    }
    void paste() {
        QFETCH(QString, initial);
        QFETCH(bool, select_all);
        QFETCH(QString, clipboard);
        MoneyEdit edit(initial);
        if (select_all) edit.selectAll();
        // The clipboard outlives each row, so it has to be set before every paste.
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keySequence(&edit, QKeySequence::Paste);
        QTEST(edit.text(), "text");
        // Undo is offered exactly when the paste changed the text, so a refused paste leaves no
        // empty step.
        QCOMPARE(edit.isUndoAvailable(), edit.text() != initial);
    }

    void paste_is_one_undo_step() {
        MoneyEdit edit(QStringLiteral("7"));
        QGuiApplication::clipboard()->setText(QStringLiteral("1.000"));
        edit.paste();
        // The pasted dot has no lasting place: 7 followed by 1000 is 71000, which is grouped
        // afresh as 71.000.
        QCOMPARE(edit.text(), QStringLiteral("71.000"));
        edit.undo();
        QCOMPARE(edit.text(), QStringLiteral("7"));
        QVERIFY(!edit.isUndoAvailable());
    }

    // Typing 12 and undoing once leaves "1" with a step waiting in both directions, so undo and
    // redo would have something to do if read-only did not block them.
    void read_only_field_ignores_undo_redo_and_paste() {
        MoneyEdit edit;
        QTest::keyClicks(&edit, QStringLiteral("12"));
        edit.undo();
        edit.setReadOnly(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        edit.paste();
        edit.redo();
        QCOMPARE(edit.text(), QStringLiteral("1"));
        edit.undo();
        QCOMPARE(edit.text(), QStringLiteral("1"));
    }

    void context_menu_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read_only");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QStringList>("enabled");

        // With no text there is nothing to select, cut or copy, so only pasting is left.
        QTest::newRow("empty") << "" << false << false << QStringList{"Yapıştır"};
        QTest::newRow("text selected")
            << "12" << false << true << QStringList{"Kes", "Kopyala", "Yapıştır", "Tümünü seç"};
        // A read-only field still lets its text be copied; only the entries that would change it
        // are disabled.
        QTest::newRow("read-only with selection")
            << "12" << true << true << QStringList{"Kopyala", "Tümünü seç"};
        QTest::newRow("read-only without selection")
            << "12" << true << false << QStringList{"Tümünü seç"};
    }
    void context_menu() {
        QFETCH(QString, text);
        QFETCH(bool, read_only);
        QFETCH(bool, selection);
        MoneyEdit edit(text);
        edit.setReadOnly(read_only);
        if (selection) edit.selectAll();
        QTEST(enabled_entries(edit), "enabled");

        // Entries that do not apply are disabled but stay in the menu, so all six keep their
        // places. The cut test relies on this order when it picks an entry by index.
        QMenu menu;
        edit.fill_context_menu(menu);
        QStringList all;
        for (QAction* action : menu.actions()) all << action->text();
        QCOMPARE(all,
                 (QStringList{"Geri al", "Yinele", "Kes", "Kopyala", "Yapıştır", "Tümünü seç"}));
    }

    // One step undone out of two leaves something on both sides. Nothing is selected, so cut and
    // copy stay disabled.
    void menu_offers_undo_and_redo_after_edits() {
        MoneyEdit edit;
        QTest::keyClicks(&edit, QStringLiteral("12"));
        edit.undo();
        QCOMPARE(enabled_entries(edit),
                 (QStringList{"Geri al", "Yinele", "Yapıştır", "Tümünü seç"}));
    }

    void menu_cut_is_one_step() {
        MoneyEdit edit(QStringLiteral("1.234"));
        edit.selectAll();
        QMenu menu;
        edit.fill_context_menu(menu);
        // Index 2 is the cut entry, after undo and redo.
        menu.actions().at(2)->trigger();
        QCOMPARE(edit.text(), QString());
        // The clipboard receives the text as displayed, dot included.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1.234"));
        edit.undo();
        QCOMPARE(edit.text(), QStringLiteral("1.234"));
    }

    // Erasing the last digit leaves an empty text and not a zero, so turning it into an amount
    // must fail with a message for the user. If cents() returned normally, QFAIL would end the
    // test.
    void emptied_field_is_refused_by_cents() {
        MoneyEdit edit(QStringLiteral("5"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString());
        try {
            zembra::cents(edit.text());
            QFAIL("an empty amount was accepted");
        } catch (const zembra::UserError& error) {
            QCOMPARE(error.message(), QStringLiteral("Geçerli tutar girin. Örnek: 12.500,50"));
        }
    }
};

QTEST_MAIN(MoneyEditTest)
#include "test_money_edit.moc"
