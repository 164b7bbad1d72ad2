// The collections page ("Tahsilat Takip"): the items to collect by date, and the follow-up
// actions on the chosen one.
#include "ui/main_window/collections_page.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/log.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/service.h"
#include "ui/dialogs/date_prompt.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/keyed_table.h"
#include "ui/main_window/aging_strip.h"
#include "ui/main_window/main_window.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace zembra {
namespace {

const QColor LATE("#be504a");
// Both the kind the movement dialog opens with and the kind collect() compares with what was
// saved.
const QString COLLECTION = QStringLiteral("Tahsilat");
const QString CLOSED_FILTER = QStringLiteral("Takibi tamamlanan");
// These texts are the combo's entries and also what kept() compares with. An entry that kept()
// does not recognise falls through to its last line and shows every open item.
const QStringList FILTERS = {QStringLiteral("Bugün"),
                             QStringLiteral("Gecikenler"),
                             QStringLiteral("Yarın"),
                             QStringLiteral("Bu hafta"),
                             QStringLiteral("Önümüzdeki 7 gün"),
                             QStringLiteral("Tüm planlanan"),
                             CLOSED_FILTER};

// Whether the filter keeps an item: closed follow-ups only under their own filter, whatever
// their date; open ones by their effective due date.
bool kept(const QString& filter, const Record& item, const QDate& today) {
    const bool done = item.integer(QStringLiteral("done")) != 0;
    if (filter == CLOSED_FILTER) return done;
    if (done) return false;
    const QDate due = QDate::fromString(item.text(QStringLiteral("effective_due")), Qt::ISODate);
    if (filter == u"Bugün") return ledger::to_collect_today(item, today);
    // Strictly before today: an item due today is not late yet.
    if (filter == u"Gecikenler") return due < today;
    if (filter == u"Yarın") return due == today.addDays(1);
    if (filter == u"Bu hafta") {
        // Both ends count, so on a Wednesday this also keeps open items that were due on Monday or
        // Tuesday.
        const auto [monday, sunday] = period_range(QStringLiteral("Bu hafta"), today);
        return due >= monday && due <= sunday;
    }
    // Today is the first of the seven days: on the 10th this keeps due dates from the 10th to the
    // 16th.
    if (filter == u"Önümüzdeki 7 gün") return due >= today && due <= today.addDays(6);
    // Reached by "Tüm planlanan", which keeps every open item.
    return true;
}

// Empty text becomes a cell without a value, the same as the delay cell of an item that is not
// late.
Cell text_or_dash(const QString& text) {
    return text.isEmpty() ? Cell(std::nullopt) : Cell(text);
}

// The read-only list of an item's notes; nothing to save, so only "Vazgeç" is offered.
class NoteHistory : public FormDialog {
  public:
    NoteHistory(QWidget* parent, const QString& customer, const QString& text)
        : FormDialog(parent, QStringLiteral("Tahsilat not geçmişi"), customer, 720) {
        save_button()->hide();
        auto* notes = new QPlainTextEdit(text);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setReadOnly(true);
        form()->addRow(notes);
    }
};

// Puts date and user on one line and the note below it, with a blank line between entries. The
// entries keep the order they were given in.
QString history_text(const Records& notes) {
    if (notes.empty()) return QStringLiteral("Henüz not yok.");
    QStringList entries;
    for (const Record& note : notes)
        entries << display_date(note.text(QStringLiteral("created_at"))) + QStringLiteral(" · ") +
                       note.text(QStringLiteral("username")) + u'\n' +
                       note.text(QStringLiteral("note"));
    return entries.join(QStringLiteral("\n\n"));
}

}  // namespace

// The items the chosen filter shows, made into list rows. Needs no widget, so a worker thread
// builds it and the window's thread only puts it in place.
struct CollectionRows {
    ledger::AgingResult aging;
    std::unordered_map<qint64, Record> items;
    QList<TableRow> rows;
    std::map<int, QColor> colours;
    // The remaining amounts of the rows that passed both the filter and the age group, not of the
    // whole list.
    qint64 sum = 0;
};

namespace {

// Takes the list by value so that its records can be moved into the result. The date and currency
// are passed in rather than read from the window, which keeps the function usable off the window's
// thread.
CollectionRows collection_rows(ledger::CollectionList list, const QString& filter,
                               std::optional<ledger::AgeGroup> group, const QDate& today,
                               const QString& currency) {
    CollectionRows shown;
    // Taken over before any filtering, so the age totals stay the same whichever filter or group
    // is chosen.
    shown.aging = std::move(list.aging);
    for (Record& item : list.items) {
        if (!kept(filter, item, today)) continue;
        const qint64 id = item.integer(QStringLiteral("id"));
        const qint64 remaining = item.integer(QStringLiteral("remaining"));
        const qint64 late = item.integer(QStringLiteral("late_days"));
        // Two day counts are in use: this one, worked out from the effective due date, decides the
        // age group, while late_days decides the delay text and the colour.
        const qint64 past_due =
            ledger::days_past_due(item.text(QStringLiteral("effective_due")), today);
        if (!in_age_group(id, past_due, group)) continue;
        shown.sum += remaining;
        // The row is not appended yet, so the present size is the index it will get: with two rows
        // already in place, a late third item is coloured under key 2.
        if (late > 0) shown.colours[static_cast<int>(shown.rows.size())] = LATE;
        // The id becomes the row's key, by which collection_record() finds the item again. A delay
        // of 3 shows as "3 gün"; zero or less leaves the cell without a value.
        shown.rows.append(
            {id,
             {item.text(QStringLiteral("title")), money(remaining, currency),
              display_date(item.text(QStringLiteral("effective_due"))),
              late > 0 ? Cell(QString::number(late) + QStringLiteral(" gün")) : Cell(std::nullopt),
              text_or_dash(item.text(QStringLiteral("phone"))),
              text_or_dash(item.text(QStringLiteral("last_note")))}});
        // Comes last because the move empties the item, and the row above still reads its texts.
        shown.items.emplace(id, std::move(item));
    }
    return shown;
}

void show_collections(const MainWindow& window, CollectionsPage& p, CollectionRows shown) {
    p.aging->show_totals(shown.aging.total,
                         [&window](qint64 amount) { return window.fmt(amount); });
    // Replaced together with the rows below, so that the keys in the table and the records the
    // actions look up come from the same read.
    p.collection_records = std::move(shown.items);
    // Columns 1 and 3 are the remaining amount and the delay.
    fill_table(p.list, shown.rows, {1, 3}, shown.colours);
    p.total->setText(
        QStringLiteral("%1 kayıt  ·  %2").arg(shown.rows.size()).arg(window.fmt(shown.sum)));
    // Set on every refresh, so the explanation of "Bugün" disappears when another filter is shown.
    p.total->setToolTip(p.filter->currentText() == u"Bugün" ? ledger::TO_COLLECT_TODAY_MEANING
                                                            : QString());
}

}  // namespace

QWidget* MainWindow::build_collections() {
    collections_ = std::make_unique<CollectionsPage>();
    CollectionsPage& p = *collections_;
    auto [widget, layout] =
        page(QStringLiteral("Tahsilat takip merkezi"),
             QStringLiteral("Kısmi tahsilatlar en eski borçtan başlayarak mahsup edilir. Listede "
                            "kalan tutarlar görünür."));

    auto* bar = new QHBoxLayout;
    p.filter = combo(FILTERS, QStringLiteral("Bugün"));
    p.filter->setObjectName(QStringLiteral("collection_filter"));
    bar->addWidget(p.filter);
    bar->addStretch(1);
    // The callback reaches the page through collections_ when it runs, which lets it use the
    // total, the strip and the list although they are created further down.
    p.refresh = new PageRefresh<CollectionRows>(
        s,
        [this](CollectionRows& shown) {
            // Must precede show_collections, which takes the figures over by move.
            s.record_aging(shown.aging);
            show_collections(*this, *collections_, std::move(shown));
            // Delays and the date filters move at midnight even when the data does not.
            return QDateTime(clock::now().date().addDays(1), QTime(0, 0));
        },
        widget);
    bar->addWidget(p.refresh->busy_mark());
    p.total = label(QString(), QStringLiteral("section"));
    bar->addWidget(p.total);
    layout->addLayout(bar);

    p.aging = new AgingStrip;
    layout->addWidget(p.aging);

    // "Tüm planlanan" can be tens of thousands of items: a model/view list fills them at once.
    p.list = keyed_table({QStringLiteral("Cari"), QStringLiteral("Kalan tutar"),
                          QStringLiteral("Vade"), QStringLiteral("Gecikme"),
                          QStringLiteral("Telefon"), QStringLiteral("Son not")});
    p.list->setObjectName(QStringLiteral("collections"));
    // The handler ignores the clicked index and works on the selected row, as the buttons do.
    // collection_record() throws when it finds no item, hence the guard around it.
    connect(p.list, &QTableView::doubleClicked, this, [this] {
        guarded(this, [this] {
            open_customer(collection_record().integer(QStringLiteral("customer_id")));
            refresh();
        });
    });
    layout->addWidget(p.list, 1);

    auto* actions = new QGridLayout;
    const QList<QPushButton*> buttons = {
        button(
            QStringLiteral("Tahsilat gir"), [this] { collect(); }, true),
        button(QStringLiteral("Arandı"), [this] { collection_update(QStringLiteral("Arandı")); }),
        button(QStringLiteral("Not ekle"), [this] { collection_update(QStringLiteral("Not")); }),
        button(QStringLiteral("Ertele"), [this] { collection_update(QStringLiteral("Ertele")); }),
        button(QStringLiteral("Cariyi aç"),
               [this] {
                   open_customer(collection_record().integer(QStringLiteral("customer_id")));
                   refresh();
               }),
        button(QStringLiteral("Tamamlandı / Yeniden aç"), [this] { collection_complete(); }),
        button(QStringLiteral("Not geçmişi"), [this] { collection_history(); })};
    // Four buttons to a row: index 3 ends the first row, and index 6 lands in row 1, column 2.
    for (int i = 0; i < buttons.size(); ++i) actions->addWidget(buttons[i], i / 4, i % 4);
    layout->addLayout(actions);
    layout->addWidget(label(QStringLiteral("“Tamamlandı” yalnızca takip işini kapatır; borcu "
                                           "silmez ve tahsilat kaydetmez."),
                            QStringLiteral("subheading")));

    // Connected last: choosing a filter refreshes, building the combo must not.
    connect(p.filter, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { refresh_collections(); }); });
    // A group shows its open items whatever their date, unless the closed follow-ups are asked.
    connect(p.aging, &AgingStrip::choice_changed, this, [this] {
        guarded(this, [this] {
            CollectionsPage& page = *collections_;
            // The text must match its entry in FILTERS exactly, since indexOf gives -1 for an
            // unknown one.
            const QString all = FILTERS[FILTERS.indexOf(QStringLiteral("Tüm planlanan"))];
            const QString current = page.filter->currentText();
            // With "Bugün" selected, choosing a group switches the filter to "Tüm planlanan".
            // Clearing the group leaves the filter where it is.
            if (page.aging->chosen() && current != all && current != CLOSED_FILTER) {
                // Without the blocker the new text would trigger the filter's own refresh, and the
                // call below would ask a second time.
                const QSignalBlocker quiet(page.filter);
                page.filter->setCurrentText(all);
            }
            refresh_collections();
        });
    });
    return widget;
}

// The list is read again only when the file, the company, the filter or the day changed.
void MainWindow::refresh_collections() {
    // Does nothing until build_collections has created the list.
    if (!collections_ || !collections_->list) return;
    CollectionsPage& p = *collections_;
    const std::optional<qint64> company = s.company_id();
    const QString filter = p.filter->currentText();
    const std::optional<ledger::AgeGroup> group = p.aging->chosen();
    // The group is part of the key, so choosing another one under the same filter counts as a
    // different request. With no group the part after the bar stays empty, as in "Bugün|".
    const QString key = filter + u'|' + (group ? QString::number(int(*group)) : QString());
    // Everything is captured by value because the work runs on a worker thread: it reads through
    // the connection it is given and touches neither the widgets nor the window's members.
    p.refresh->request(key, [company, filter, group, today = clock::now().date(),
                             currency = currency](Connection& c) {
        ledger::CollectionList list;
        // Without a company the list stays empty and still goes through collection_rows, so the
        // page is emptied rather than left with old rows.
        if (company) list = ledger::collection_list(c, *company, today, true, true);
        return collection_rows(std::move(list), filter, group, today, currency);
    });
}

// Looks the selected id up among the records of the last refresh, without reading the database. It
// returns a copy, so an action can go on using its item while a dialog is open, even if a refresh
// replaces the stored records meanwhile.
Record MainWindow::collection_record() const {
    const qint64 id = selected(collections_->list).toLongLong();
    const auto found = collections_->collection_records.find(id);
    if (found == collections_->collection_records.end())
        throw UserError(QStringLiteral("Önce listeden bir kayıt seçin."));
    return found->second;
}

// Credits settle the customer's oldest debts first: an amount that only covers this line would
// leave it open while an older debt took the payment, so the amount that really closes it is
// offered, and the user is told why it is more.
void MainWindow::collect() {
    const Record item = collection_record();
    const qint64 id = item.integer(QStringLiteral("id"));
    const qint64 remaining = item.integer(QStringLiteral("remaining"));
    // Never less than what is left on the line: with 100 remaining and 250 needed to clear it, 250
    // is offered and explained; with 80 needed, 100 is offered without a message.
    const qint64 clearing = std::max(remaining, s.amount_to_clear(id));
    if (clearing > remaining)
        info(this, QStringLiteral("Bu carinin bu satırdan daha eski açık borçları var. Tahsilatlar "
                                  "en eski borçtan başlayarak mahsup edildiği için bu satırın "
                                  "kapanması için %1 tahsil edilmelidir (satırda kalan: %2). "
                                  "Tutar buna göre dolduruldu.")
                       .arg(fmt(clearing), fmt(remaining)));
    MovementDialog dialog(this, s, item.integer(QStringLiteral("customer_id")), COLLECTION,
                          clearing);
    // The dialog must come first in the condition so that it opens for ordinary items too. A
    // negative id marks a payment plan, whose own id is the positive value: -7 is passed on as 7.
    // What counts is the kind and amount actually saved, not those the dialog was opened with.
    if (modal::exec(dialog) == QDialog::Accepted && id < 0 && dialog.saved_kind() == COLLECTION)
        s.apply_reminder_collection(-id, dialog.saved_amount());
    refresh();
}

// Postponing asks for a date, while the other actions ask for a note. Cancelling either prompt
// returns before anything is stored or refreshed.
void MainWindow::collection_update(const QString& action) {
    const qint64 id = collection_record().integer(QStringLiteral("id"));
    if (action == u"Ertele") {
        DatePrompt prompt(this, QStringLiteral("Tahsilatı ertele"));
        if (modal::exec(prompt) != QDialog::Accepted) return;
        s.collection_action(id, action, iso(prompt.when));
    } else {
        QInputDialog prompt(this);
        prompt.setWindowTitle(action);
        prompt.setLabelText(QStringLiteral("Görüşme / takip notu:"));
        // Gives the prompt a multi-line editor, so a note may contain line breaks.
        prompt.setOption(QInputDialog::UsePlainTextEditForTextInput);
        if (modal::exec(prompt) != QDialog::Accepted) return;
        s.collection_action(id, action, prompt.textValue());
    }
    refresh();
}

void MainWindow::collection_complete() {
    const Record item = collection_record();
    const qint64 id = item.integer(QStringLiteral("id"));
    // One button serves both directions: a closed follow-up is reopened at once, while closing
    // asks first because it could be mistaken for recording a payment.
    if (item.integer(QStringLiteral("done")) != 0) {
        s.collection_action(id, QStringLiteral("Yeniden aç"));
    } else {
        if (!confirm(this, QStringLiteral("Takip işi kapatılsın mı? Borç bakiyesi "
                                          "değişmeyecek; ödeme aldıysanız 'Tahsilat gir' "
                                          "kullanın.")))
            return;
        s.collection_action(id, QStringLiteral("Tamamlandı"));
    }
    refresh();
}

// Reads the notes from the service when the dialog opens. Nothing can be changed there, so no
// refresh follows.
void MainWindow::collection_history() {
    const Record item = collection_record();
    NoteHistory dialog(this, item.text(QStringLiteral("title")),
                       history_text(s.collection_notes(item.integer(QStringLiteral("id")))));
    modal::exec(dialog);
}

}  // namespace zembra
