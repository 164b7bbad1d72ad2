// The follow-up pages after the sale and the payment: the collections page and the overview
// must show what was entered, and a reminder is added through the reminder form.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "core/clock.h"
#include "core/money.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>

namespace zembra::smoke {
namespace {

// What the sale and the payment leave open.
constexpr qint64 OPEN = 110000;
// Positions in the main window's page stack; reordering the pages there means changing these two
// numbers.
constexpr int OVERVIEW = 0;
constexpr int COLLECTIONS = 2;
const QString REMINDER_TITLE = QStringLiteral("Ödeme sözü");

// Takes the first stacked widget found in the window. widget() is null for an index out of range,
// so a missing page fails the step before anything is dereferenced.
QWidget& page_of(MainWindow& window, int index) {
    auto* pages = window.findChild<QStackedWidget*>();
    expect(pages && pages->widget(index), QStringLiteral("the main window lacks a page"));
    return *pages->widget(index);
}

// The texts as displayed, one per column, used both for the comparison and for the failure
// message.
QStringList line_texts(const QTableView& view, int row) {
    QStringList texts;
    for (int column = 0; column < view.model()->columnCount(); ++column)
        texts << view.model()->index(row, column).data().toString();
    return texts;
}

// The total has no object name to go by here, so it is recognised by its wording, including the
// two spaces on each side of the dot. Without such a label the result is empty and the comparison
// fails.
QString total_on(QWidget& page) {
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" kayıt  ·  "))) return label->text();
    return QString();
}

void collections(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Tahsilat Takip"));
    // The sale falls due only in 14 days, so the page is set to show all planned items before the
    // rows are counted.
    choose_entry(child<QComboBox>(window, QStringLiteral("collection_filter")),
                 QStringLiteral("Tüm planlanan"));
    auto& list = child<QTableView>(window, QStringLiteral("collections"));
    // One sale gives one row; the payment must lower its amount, not add a row of its own.
    expect(run.wait_for([&] { return list.model()->rowCount() == 1; }),
           QStringLiteral("the collections page lists %1 items instead of 1")
               .arg(list.model()->rowCount()));
    const QStringList line = line_texts(list, 0);
    // The 14 days are those of the sale step, written here as the page shows a date: day, month,
    // year.
    const QString due = clock::now().date().addDays(14).toString(QStringLiteral("dd.MM.yyyy"));
    // value() returns an empty string for a missing column, so a narrower table fails the check
    // and does not crash.
    expect(
        line.value(0) == run.facts.customer_title && line.value(1) == money(OPEN) &&
            line.value(2) == due,
        QStringLiteral("the collections page shows \"%1\"").arg(line.join(QStringLiteral(" | "))));
    const QString total = total_on(page_of(window, COLLECTIONS));
    // Count and sum together: one entry, and the 110000 still open as money() writes it.
    expect(total == QStringLiteral("1 kayıt  ·  %1").arg(money(OPEN)),
           QStringLiteral("the collections total reads \"%1\"").arg(total));
    run.shot(window);
}

// The six figure cards of the overview, in the order of the page.
QStringList figures(MainWindow& window) {
    QStringList texts;
    for (const QLabel* label : page_of(window, OVERVIEW).findChildren<QLabel*>())
        if (label->objectName() == u"metric" || label->objectName() == u"metricDanger")
            texts << label->text();
    // Cuts off any later labels that share these object names. A page with fewer than six gives a
    // shorter list, which the size test in overview() rejects.
    return texts.mid(0, 6);
}

void overview(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Genel Bakış"));
    // Receivable, payable and the number of customers; nothing is due today or late.
    const auto as_entered = [&] {
        // Read afresh on each try, since the figures may change while the wait handles events. The
        // size is tested first so that the indexes are valid. A single customer is right at this
        // point: the import steps, which add more, come later in the list.
        const QStringList shown = figures(window);
        return shown.size() == 6 && shown[0] == money(OPEN) && shown[1] == money(0) &&
               shown[2] == money(0) && shown[3] == money(0) && shown[5] == u"1";
    };
    expect(run.wait_for(as_entered), QStringLiteral("the overview shows \"%1\"")
                                         .arg(figures(window).join(QStringLiteral(" | "))));
    run.shot(window);
}

// A reminder two days ahead, so that no due notice interrupts the run.
void reminder(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Hatırlatmalar"));
    // A whole hour without seconds, so the stored text can be compared exactly; its time part must
    // read "T10:00:00".
    const QDateTime meeting(clock::now().date().addDays(2), QTime(10, 0));
    modal::set_next_responder(respond(run, [&](QDialog& dialog) {
        // Null for any other kind of dialog, so a wrong window fails with a clear reason before
        // its fields are touched.
        auto* form = dynamic_cast<ReminderDialog*>(&dialog);
        expect(form, QStringLiteral("\"+ Yeni hatırlatma\" did not open the reminder form"));
        // The customer is not chosen here: the form must already offer the one that exists. Only
        // the start is compared, as the entry may go on after the title.
        expect(
            form->customer->currentText().startsWith(run.facts.customer_title),
            QStringLiteral("the reminder form offers \"%1\"").arg(form->customer->currentText()));
        retype(*form->title, REMINDER_TITLE);
        form->event_at->setDateTime(meeting);
        run.shot(dialog);
        click(dialog, QStringLiteral("Kaydet"));
    }));
    click(window, QStringLiteral("+ Yeni hatırlatma"));
    // Set to show all reminders, so that finding the new one does not depend on the filter in
    // force.
    choose_entry(child<QComboBox>(window, QStringLiteral("reminderFilter")),
                 QStringLiteral("Tümü"));
    auto& list = child<QTableView>(window, QStringLiteral("reminderList"));
    // Goes through the rows again on every try, comparing the title in column 1.
    const auto listed = [&] {
        const QAbstractItemModel* rows = list.model();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 1).data().toString() == REMINDER_TITLE) return true;
        return false;
    };
    expect(run.wait_for(listed), QStringLiteral("the reminders page does not list the reminder"));
    run.shot(window);
    // The list shows only that a title arrived; the stored row proves the customer and the time as
    // well.
    const auto stored = run.current().service().db().one(
        QStringLiteral("SELECT customer_id, event_at FROM reminders WHERE title=?"),
        {REMINDER_TITLE});
    expect(stored && stored->integer(QStringLiteral("customer_id")) == run.facts.customer_id &&
               stored->text(QStringLiteral("event_at")) ==
                   meeting.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
           QStringLiteral("the reminder was not stored as entered"));
}

}  // namespace

// The first two steps compare with the balance left by the payment and are skipped without it. The
// reminder needs only the customer, so it still runs when the sale or the payment failed.
std::vector<Step> follow_up_steps() {
    return {
        {QStringLiteral("collections"), {QStringLiteral("payment")}, 20000, collections},
        {QStringLiteral("overview"), {QStringLiteral("payment")}, 20000, overview},
        {QStringLiteral("reminder"), {QStringLiteral("customer")}, 20000, reminder},
    };
}

}  // namespace zembra::smoke
