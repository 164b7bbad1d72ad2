// The customers page and the customer card: a new customer, a sale on account with a due date
// (F1 on the card) and a part payment (F3), typed as a person types them.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "core/clock.h"
#include "core/money.h"
#include "ui/main_window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace zembra::smoke {
namespace {

constexpr int TITLE_COLUMN = 1;
// Amounts are kept in hundredths: "1500" typed in the sale form must be stored as 150000.
constexpr qint64 SALE = 150000;
// "400" typed in the payment form; 150000 - 40000 leaves the 110000 that the backup and follow-up
// steps expect as OPEN.
constexpr qint64 PAYMENT = 40000;
// The collections step repeats this number when it works out the due date, so change both
// together.
constexpr int DUE_IN_DAYS = 14;

// Reads the last label of that name on the card, or gives an empty string when there is none,
// which then fails the comparison with the expected balance.
QString balance_on(const QDialog& card) {
    QString shown;
    for (const QLabel* value : card.findChildren<QLabel*>(QStringLiteral("ledgerBalanceValue")))
        shown = value->text();
    return shown;
}

void new_customer(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Cariler"));
    QString title;
    // Two responders are lined up before the one click: the first fills in the form, the second
    // meets the card that opens once the form is saved. Their order must follow the order of the
    // dialogs.
    modal::set_next_responder(respond(run, [&](QDialog& form) {
        expect(form.windowTitle() == u"Yeni cari hesabı",
               QStringLiteral("\"+ Yeni cari\" opened \"%1\"").arg(form.windowTitle()));
        QLineEdit& field = child<QLineEdit>(form, QStringLiteral("title"));
        field.setFocus();
        type_text(field, QStringLiteral("Şahin Ticaret"));
        // Read back from the field instead of reusing the typed text, so the later checks follow
        // whatever the field made of it.
        title = field.text();
        retype(child<QLineEdit>(form, QStringLiteral("phone")), QStringLiteral("0532 111 22 33"));
        run.shot(form);
        click(form, QStringLiteral("Kaydet"));
    }));
    bool card_opened = false;
    modal::set_next_responder(respond(run, [&](QDialog& card) {
        // Only noted here and judged after the click, when the card has been closed and the page
        // can be looked at.
        card_opened = card.windowTitle() == u"Cari hesabı";
        click(card, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("+ Yeni cari"));
    expect(card_opened, QStringLiteral("the card of the new customer did not open"));
    auto& table = child<QTableView>(window, QStringLiteral("customer_table"));
    // The whole column is compared with a list of one title, so the step also requires that no
    // other customer exists yet.
    expect(run.wait_for([&] { return column_texts(table, TITLE_COLUMN) == QStringList{title}; }),
           QStringLiteral("the customers page lists \"%1\" instead of \"%2\"")
               .arg(column_texts(table, TITLE_COLUMN).join(QStringLiteral(", ")), title));
    // Row 0 is the only row, as the wait has just shown. The id and the title are what later steps
    // use to find this customer.
    run.facts.customer_id = table.model()->index(0, 0).data(Qt::UserRole).toLongLong();
    run.facts.customer_title = title;
}

// Opens the customer's card from the customers page ("Cariyi aç") and lets `act` work on it.
void on_card(Run& run, const std::function<void(QDialog&)>& act) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Cariler"));
    auto& table = child<QTableView>(window, QStringLiteral("customer_table"));
    const int line = line_of(table, run.facts.customer_id);
    expect(line >= 0, QStringLiteral("the customer is not on the customers page"));
    click_line(table, line);
    // Stays false when the click opens nothing. Without it the checks inside `act` would be
    // skipped silently and the step would pass.
    bool opened = false;
    modal::set_next_responder(respond(run, [&](QDialog& card) {
        opened = true;
        activate(card);
        act(card);
        // The card must be closed here, since the click on "Cariyi aç" does not return while it is
        // open.
        click(card, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("Cariyi aç"));
    expect(opened, QStringLiteral("\"Cariyi aç\" did not open the card"));
}

void sale_with_due_date(Run& run) {
    // Worked out once, so that the date entered and the date looked up in the data are the same.
    const QDate due = clock::now().date().addDays(DUE_IN_DAYS);
    QString card_balance;
    on_card(run, [&](QDialog& card) {
        // Set from inside the card's responder, when the card is already open, so it meets the
        // next dialog, the one F1 opens.
        modal::set_next_responder(respond(run, [&](QDialog& sale) {
            activate(sale);
            const QString kind = child<QComboBox>(sale, QStringLiteral("kind")).currentText();
            expect(kind == u"Borçlandır", QStringLiteral("F1 opened the kind \"%1\"").arg(kind));
            type_text(child<QLineEdit>(sale, QStringLiteral("amount")), QStringLiteral("1500"));
            tick(child<QCheckBox>(sale, QStringLiteral("has_due")));
            child<QDateEdit>(sale, QStringLiteral("due_date")).setDate(due);
            run.shot(sale);
            click(sale, QStringLiteral("Kaydet"));
        }));
        auto& movements = child<QTableView>(card, QStringLiteral("movement_table"));
        movements.setFocus();
        // Returns after the sale form has been saved and closed, so the balance read next is the
        // new one.
        QTest::keyClick(&movements, Qt::Key_F1);
        // Copied out while the card still exists; on_card closes it before the comparison below is
        // made.
        card_balance = balance_on(card);
    });
    Service& service = run.current().service();
    // The sale is checked in three places: the ledger balance, the stored movement with its due
    // date, and the text on the card. A mistake in display alone is thus told apart from one in
    // storage.
    expect(service.balance(run.facts.customer_id) == SALE,
           QStringLiteral("the balance is %1 after a sale of %2")
               .arg(money(service.balance(run.facts.customer_id)), money(SALE)));
    const auto stored = service.db().one(
        QStringLiteral("SELECT due_date FROM movements WHERE customer_id=? AND kind=?"),
        {run.facts.customer_id, QStringLiteral("Borçlandır")});
    expect(stored && stored->text(QStringLiteral("due_date")) == due.toString(Qt::ISODate),
           QStringLiteral("the sale was not stored with its due date"));
    expect(card_balance == money(SALE),
           QStringLiteral("the card shows the balance \"%1\"").arg(card_balance));
}

void payment(Run& run) {
    QString card_balance;
    on_card(run, [&](QDialog& card) {
        modal::set_next_responder(respond(run, [&](QDialog& form) {
            activate(form);
            const QString kind = child<QComboBox>(form, QStringLiteral("kind")).currentText();
            expect(kind == u"Tahsilat", QStringLiteral("F3 opened the kind \"%1\"").arg(kind));
            QLineEdit& amount = child<QLineEdit>(form, QStringLiteral("amount"));
            amount.setFocus();
            // Selecting everything makes the typed amount replace what the field holds instead of
            // being added to it.
            amount.selectAll();
            type_text(amount, QStringLiteral("400"));
            // Return must leave the form open and unsaved, as the picture and the click on
            // "Kaydet" still follow. Were the payment saved twice, the balance would be 70000
            // instead of 110000.
            QTest::keyClick(&amount, Qt::Key_Return);
            run.shot(form);
            click(form, QStringLiteral("Kaydet"));
        }));
        auto& filter = child<QComboBox>(card, QStringLiteral("movement_filter"));
        filter.setFocus();
        // Sent to the filter box, not to the movement table that got F1: the shortcut has to work
        // with the focus elsewhere on the card.
        QTest::keyClick(&filter, Qt::Key_F3);
        card_balance = balance_on(card);
    });
    const qint64 balance = run.current().service().balance(run.facts.customer_id);
    expect(balance == SALE - PAYMENT,
           QStringLiteral("the balance is %1 after the payment").arg(money(balance)));
    expect(card_balance == money(SALE - PAYMENT),
           QStringLiteral("the card shows the balance \"%1\"").arg(card_balance));
}

}  // namespace

// Each step needs the one before, so a failed sale skips the payment rather than failing it on a
// wrong balance.
std::vector<Step> customer_steps() {
    return {
        {QStringLiteral("customer"), {QStringLiteral("sign_in")}, 20000, new_customer},
        {QStringLiteral("sale_with_due_date"), {QStringLiteral("customer")}, 20000,
         sale_with_due_date},
        {QStringLiteral("payment"), {QStringLiteral("sale_with_due_date")}, 20000, payment},
    };
}

}  // namespace zembra::smoke
