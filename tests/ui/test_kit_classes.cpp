/*
 * Checks the summary amount label, the clickable card and the form dialog by driving real widgets
 * and reading back their state. Label and card tests act on the widget directly, with sizes, mouse
 * events or keys. Dialog tests must register a responder through modal::set_next_responder before
 * they call modal::exec: the responder works the open dialog, and the checks after exec read what
 * it left behind. The modal helpers keep state between calls, so it is reset ahead of each test. A
 * slot ending in _data fills the table of rows that its namesake then runs through, one row at a
 * time.
 */
#include "core/error.h"
#include "tests/ui/kit_test.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace zembra;

namespace {

// A dialog whose save refuses until the amount is filled in, as the entry dialogs do.
class AmountDialog : public FormDialog {
  public:
    // The field is kept as a member so that tests can type into it and look for it inside the
    // dialog's layout.
    AmountDialog() : FormDialog(nullptr, QStringLiteral("Tahsilat"), QStringLiteral("Ayşe Kaya")) {
        amount = field(QStringLiteral("Tutar"), money_line());
    }
    MoneyEdit* amount;
    int saves = 0;

  protected:
    // Throwing leaves before the counter and accept(), so a refused save changes nothing here and
    // the dialog stays open. With an empty amount saves stays 0; once text is present it goes up
    // by one and the dialog closes as accepted.
    void submit() override {
        if (amount->text().isEmpty()) throw UserError(QStringLiteral("Tutar girin."));
        ++saves;
        accept();
    }
};

// Finds a button by its exact caption and returns the first match. It gives null when no caption
// matches, and the callers click the result at once, so a changed caption in the kit crashes the
// test instead of failing a check.
QPushButton* button_named(const QWidget& parent, const QString& text) {
    for (auto* candidate : parent.findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test, apart from the reserved names initTestCase and init
// and the _data slots that supply rows.
class KitClassesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }
    // Qt Test calls this before each test function and again before each data row, so a responder
    // or a recorded dialog from one run cannot reach the next.
    void init() { modal::reset(); }

    void summary_amount_keeps_full_size_when_it_fits_data() {
        QTest::addColumn<bool>("emphasized");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("size");
        QTest::newRow("balance") << true << "ledgerBalanceValue" << 16.0;
        QTest::newRow("summary") << false << "ledgerSummaryValue" << 14.0;
    }
    void summary_amount_keeps_full_size_when_it_fits() {
        QFETCH(bool, emphasized);
        SummaryMoneyLabel amount(emphasized);
        // 400 pixels leave ample room for the short amount, so the label has no cause to shrink
        // and must report its starting size.
        amount.resize(400, 40);
        amount.show();
        amount.setText(QStringLiteral("1.250,00 TL"));
        QTEST(amount.objectName(), "name");
        QTEST(amount.fitted_size(), "size");
        QTEST(amount.font().pointSizeF(), "size");
        // Strictly above DemiBold, so a semi-bold font would fail here.
        QVERIFY(amount.font().weight() > QFont::DemiBold);
        QVERIFY(amount.textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Narrows the label from 400 to 20 pixels in steps of 4 and recomputes the expected size
    // independently at each width. The distinct sizes met on the way are collected in order, to
    // check the whole descent afterwards.
    void summary_amount_shrinks_by_half_points_down_to_eight() {
        SummaryMoneyLabel amount(true);
        amount.show();
        amount.setText(QStringLiteral("−9.999.999.999,99 TL"));
        QList<qreal> sizes;
        for (int width = 400; width >= 20; width -= 4) {
            amount.resize(width, 40);
            const qreal size = amount.fitted_size();
            // Neighbouring widths often give the same size; only changes are kept, so the list
            // reads as the sequence of shrinking steps.
            if (sizes.isEmpty() || sizes.last() != size) sizes << size;
            QCOMPARE(amount.font().pointSizeF(), size);
            // The size is the largest half point from the start that fits, or 8.
            QFont bold = amount.font();
            // Text is measured in bold because bold glyphs are wider; measuring in a lighter
            // weight would let sizes pass that do not fit.
            bold.setBold(true);
            const auto fits = [&](qreal points) {
                bold.setPointSizeF(points);
                // The text may take up the contents width less 2 pixels; the label must use the
                // same allowance or the two calculations disagree near a boundary.
                return QFontMetricsF(bold).horizontalAdvance(amount.text()) <=
                       amount.contentsRect().width() - 2;
            };
            // At 8 the text is allowed to overflow, since the label shrinks no further, so fitting
            // is demanded only above that.
            if (size > 8) QVERIFY(fits(size));
            // At 16 there is no larger size to try. Below it, half a point more must overflow,
            // which proves the label did not shrink too far.
            if (size < 16) QVERIFY(!fits(size + 0.5));
        }
        QCOMPARE(sizes.first(), 16.0);
        QCOMPARE(sizes.last(), 8.0);
        // Sizes must fall strictly and lie on half points: 15.5 doubled is 31, a whole number,
        // while 15.3 doubled is not. A 4 pixel step may jump over a size, so the loop does not ask
        // for every half point to appear.
        for (qsizetype i = 1; i < sizes.size(); ++i) {
            QVERIFY(sizes[i] < sizes[i - 1]);
            QCOMPARE(sizes[i] * 2, std::round(sizes[i] * 2));
        }
    }

    // The hint is taken while the label is empty and again with a long amount. If the label passed
    // its text width on to the layout, a large balance would force the window wider instead of
    // shrinking the font.
    void summary_amount_never_widens_its_box() {
        QWidget box;
        auto* layout = new QHBoxLayout(&box);
        auto* amount = new SummaryMoneyLabel;
        layout->addWidget(amount);
        const int before = box.minimumSizeHint().width();
        amount->setText(QStringLiteral("9.999.999.999,99 TL"));
        QCOMPARE(box.minimumSizeHint().width(), before);
    }

    void card_mouse_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        // Points are relative to the card, which is 200 by 80. So (50, 30) is inside, (250, 30)
        // lies past the right edge and (50, -5) just above the top.
        QTest::newRow("released inside") << Qt::LeftButton << QPoint(50, 30) << 1;
        QTest::newRow("dragged out before release") << Qt::LeftButton << QPoint(250, 30) << 0;
        QTest::newRow("released above") << Qt::LeftButton << QPoint(50, -5) << 0;
        QTest::newRow("right button") << Qt::RightButton << QPoint(50, 30) << 0;
    }
    void card_mouse() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, release);
        QWidget page;
        page.resize(400, 200);
        auto* card = new ClickableCard(&page);
        // The offset and the larger page keep the outside releases on the page: (250, 30) on the
        // card is (270, 50) on the page, and (50, -5) is (70, 15).
        card->setGeometry(20, 20, 200, 80);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy clicked(card, &ClickableCard::clicked);
        // The press always lands inside the card, so the rows differ only in the button used and
        // in where it is let go.
        QTest::mousePress(card, button, {}, QPoint(40, 40));
        QTest::mouseRelease(card, button, {}, release);
        QTEST(int(clicked.count()), "clicks");
    }

    void card_keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Space") << int(Qt::Key_Space) << 1;
        // Qt reports the main key as Return and the keypad key as Enter, so each needs its own
        // row.
        QTest::newRow("Return") << int(Qt::Key_Return) << 1;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
        QTest::newRow("letter") << int(Qt::Key_A) << 0;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0;
    }
    void card_keys() {
        QFETCH(int, key);
        // The card is never shown; keyClick delivers the event straight to the widget it is given,
        // so no window or focus is needed.
        ClickableCard card;
        QCOMPARE(card.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy clicked(&card, &ClickableCard::clicked);
        QTest::keyClick(&card, Qt::Key(key));
        QTEST(int(clicked.count()), "clicks");
    }

    void form_dialog_layout() {
        AmountDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tahsilat"));
        // With no width passed the dialog opens at 610 by 600; the bare dialog below passes 480 as
        // its width.
        QCOMPARE(dialog.size(), QSize(610, 600));
        auto* title = dialog.findChild<QLabel*>(QStringLiteral("section"));
        auto* subtitle = dialog.findChild<QLabel*>(QStringLiteral("subheading"));
        QVERIFY(title && subtitle);
        QCOMPARE(title->text(), QStringLiteral("Tahsilat"));
        QCOMPARE(subtitle->text(), QStringLiteral("Ayşe Kaya"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("primary"))->text(),
                 QStringLiteral("Kaydet"));
        // The field has to sit inside the scroll area's content, otherwise a long form could not
        // scroll to it.
        QVERIFY(dialog.findChild<QScrollArea*>()->widget()->isAncestorOf(dialog.amount));

        FormDialog bare(nullptr, QStringLiteral("Not"), QString(), 480);
        // An empty subtitle creates no label at all, rather than a blank one that takes up space.
        QVERIFY(!bare.findChild<QLabel*>(QStringLiteral("subheading")));
        QCOMPARE(bare.width(), 480);
    }

    // The rows are added after the buttons exist; the keys still follow the form from the top.
    void form_dialog_focus_follows_the_rows() {
        FormDialog dialog(nullptr, QStringLiteral("Hareket"));
        QLineEdit* name = dialog.field(QStringLiteral("Ad"), line());
        QComboBox* kind = dialog.field(QStringLiteral("Tür"), combo({"Borçlandır", "Tahsilat"}));
        // Two focusable widgets share one row inside a plain container, so Tab has to walk into
        // the container and visit both before moving on.
        auto* where = new QWidget;
        auto* row = new QHBoxLayout(where);
        QLineEdit* file = line();
        row->addWidget(file);
        QPushButton* choose = button(QStringLiteral("Seç…"), [] {});
        row->addWidget(choose);
        dialog.field(QStringLiteral("Dosya"), where);
        auto* printed = new QCheckBox(QStringLiteral("Yazdır"));
        // Added straight to the form layout and not through field(), so the focus order has to
        // cover rows that field() never saw.
        dialog.findChild<QFormLayout*>()->addRow(printed);

        QList<QWidget*> visited;
        modal::set_next_responder([&](QDialog&) {
            // Seven stops plus one more step show that Tab wraps round to the first field. The
            // focusWidget() test ends the loop if focus is lost, and the size check then reports
            // it.
            for (int step = 0; step < 8 && dialog.focusWidget(); ++step) {
                visited.append(dialog.focusWidget());
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            }
        });
        modal::exec(dialog);

        // QDialogButtonBox orders its buttons by platform convention, so they are sorted by
        // position on screen and the test expects focus to go from left to right.
        QList<QAbstractButton*> buttons = dialog.findChild<QDialogButtonBox*>()->buttons();
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        const QList<QWidget*> expected = {name,    kind,       file,       choose,
                                          printed, buttons[0], buttons[1], name};
        QCOMPARE(visited.size(), expected.size());
        // A composite widget may hand the focus to a child of its own, so a visited descendant of
        // the expected widget counts as a match.
        for (int step = 0; step < expected.size(); ++step)
            QVERIFY2(visited[step] == expected[step] || expected[step]->isAncestorOf(visited[step]),
                     qPrintable(QStringLiteral("step %1").arg(step)));
    }

    // A dialog that puts the focus on a field of its choice keeps it.
    void form_dialog_keeps_a_chosen_focus() {
        AmountDialog dialog;
        // This row comes after the amount, so a dialog that simply focused its first field would
        // be caught.
        QLineEdit* note = dialog.field(QStringLiteral("Not"), line());
        note->setFocus();
        QWidget* focused = nullptr;
        modal::set_next_responder([&](QDialog&) { focused = dialog.focusWidget(); });
        modal::exec(dialog);
        QCOMPARE(focused, note);
    }

    // The first click meets an empty amount, so submit() throws and the dialog must survive it.
    // The responder then types 1500, which the field groups as 1.500, and the second click saves.
    // Only that second attempt raises saves, so the count ends at 1.
    void form_dialog_failed_save_stays_open_with_its_input() {
        AmountDialog dialog;
        QString typed_after_refusal;
        modal::set_next_responder([&](QDialog&) {
            button_named(dialog, QStringLiteral("Kaydet"))->click();
            typed_after_refusal = dialog.amount->text();
            QVERIFY(dialog.isVisible());
            QTest::keyClicks(dialog.amount, QStringLiteral("1500"));
            button_named(dialog, QStringLiteral("Kaydet"))->click();
        });
        QCOMPARE(modal::exec(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.saves, 1);
        QCOMPARE(dialog.amount->text(), QStringLiteral("1.500"));
        const auto shown = modal::take_shown();
        // Entry 0 is the form itself and entry 1 the message raised by the refusal; the successful
        // save adds none.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, QStringLiteral("İşlem tamamlanamadı"));
        QCOMPARE(shown[1].text, QStringLiteral("Tutar girin."));
    }

    // Cancelling must close the dialog without going through submit(), which the untouched counter
    // shows.
    void form_dialog_cancel_rejects() {
        AmountDialog dialog;
        modal::set_next_responder(
            [&](QDialog&) { button_named(dialog, QStringLiteral("Vazgeç"))->click(); });
        QCOMPARE(modal::exec(dialog), int(QDialog::Rejected));
        QCOMPARE(dialog.saves, 0);
    }

    // Without an override of submit(), saving simply accepts the dialog.
    void base_form_dialog_accepts() {
        FormDialog dialog(nullptr, QStringLiteral("Not"));
        modal::set_next_responder(
            [&](QDialog&) { button_named(dialog, QStringLiteral("Kaydet"))->click(); });
        QCOMPARE(modal::exec(dialog), int(QDialog::Accepted));
    }
};

// Defines main() for this test program. The moc output is included after it because a Q_OBJECT
// class declared in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(KitClassesTest)
#include "test_kit_classes.moc"
