// The reminders page ("Hatırlatmalar"): the list under its five filters and the actions on the
// chosen reminder.
#include "ui/main_window/reminders_page.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/service.h"
#include "notify/sound.h"
#include "ui/dialogs/date_prompt.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace zembra {
namespace {

// The order matters: refresh_reminders casts the combo's index straight to
// Service::ReminderFilter, so moving a text here changes which reminders it brings.
const QStringList FILTERS = {QStringLiteral("Bekleyenler"), QStringLiteral("Zamanı gelenler"),
                             QStringLiteral("Yaklaşan 7 gün"), QStringLiteral("Tamamlananlar"),
                             QStringLiteral("Tümü")};
const QStringList COLUMNS = {QStringLiteral("Cari"),           QStringLiteral("Başlık"),
                             QStringLiteral("Görüşme zamanı"), QStringLiteral("Hatırlatma zamanı"),
                             QStringLiteral("Öncelik"),        QStringLiteral("Durum"),
                             QStringLiteral("Tutar")};
// These count from 0 into COLUMNS and equally into the cells that refresh_reminders appends for a
// row, so a new or moved column means changing all three together.
constexpr int TITLE_COLUMN = 1;
constexpr int MEETING_COLUMN = 2;
constexpr int NOTIFY_COLUMN = 3;
constexpr int AMOUNT_COLUMN = 6;

const QColor DONE_COLOUR(QStringLiteral("#2868bc"));
const QColor DUE_COLOUR(QStringLiteral("#be504a"));
const QColor COMING_COLOUR(QStringLiteral("#8a6e25"));

// Year first and every part padded to a fixed width, so two stamps compare as text in the order of
// their times: "2025-03-09T23:00:00" sorts before "2025-03-10T07:00:00". refresh_reminders relies
// on this when it tells what is due.
QString stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Where the list's columns sit in its rows: found once a refresh, not by name on every line.
struct Positions {
    // All positions stay 0 here; this form is for an empty list, where no row is read through
    // them.
    Positions() = default;
    // Takes the positions from one record and uses them for the whole list, so the records have to
    // share one column order. Each name below has to be a column that reminder_list returns, as
    // the position found is used as an index as it stands.
    explicit Positions(const Record& first) {
        const QStringList& names = first.columns();
        const auto of = [&](const char* name) {
            return static_cast<size_t>(names.indexOf(QLatin1String(name)));
        };
        id = of("id");
        customer_title = of("customer_title");
        title = of("title");
        event_at = of("event_at");
        notify_at = of("notify_at");
        priority = of("priority");
        done = of("done");
        expected_amount = of("expected_amount");
    }
    size_t id = 0, customer_title = 0, title = 0, event_at = 0, notify_at = 0, priority = 0,
           done = 0, expected_amount = 0;
};

// A reminder tied to a movement has its movement_id set. This decides both the extra tool tip line
// and which dialog edit_reminder opens.
bool is_automatic(const Record& reminder) {
    return !reminder.is_null(QStringLiteral("movement_id"));
}

QString tool_tip(const Record& reminder) {
    QString text = reminder.text(QStringLiteral("description"));
    if (is_automatic(reminder))
        text += QStringLiteral("\nDüzenle / Detay: ilgili cari hareketi açar.");
    return text;
}

}  // namespace

QWidget* MainWindow::build_reminders() {
    // The new page starts with building set, and refresh_reminders returns at once until the last
    // step below clears it, so a signal during the setup cannot read half-made widgets.
    reminders_ = std::make_unique<RemindersPage>();
    reminder_sound = [] { return play_reminder_sound(); };
    RemindersPage& p = *reminders_;
    auto [widget, layout] =
        page(QStringLiteral("Hatırlatmalar"),
             QStringLiteral("Doğru zamanda arayın, görüşmeleri ve ödeme sözlerini unutmayın."));

    auto* bar = new QHBoxLayout;
    // The first filter is chosen before the signal is connected, so setting it does not ask for a
    // refresh.
    p.filter = combo(FILTERS, FILTERS[0]);
    p.filter->setObjectName(QStringLiteral("reminderFilter"));
    connect(p.filter, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { refresh_reminders(); }); });
    bar->addWidget(p.filter);
    bar->addStretch(1);
    bar->addWidget(button(
        QStringLiteral("+ Yeni hatırlatma"), [this] { new_reminder(); }, true));
    layout->addLayout(bar);

    // Every line of the filter: the list formats only the lines in sight.
    p.list = keyed_table(COLUMNS);
    p.list->setObjectName(QStringLiteral("reminderList"));
    KeyedTableModel* model = model_of(p.list);
    // The stored time is the cell's sort key, so the column sorts by moment while the text shown
    // is made from it here. A key that holds no text is formatted as an empty date.
    for (const int column : {MEETING_COLUMN, NOTIFY_COLUMN})
        model->set_column_format(column, [](const SortKey& key) {
            const QString* stored = std::get_if<QString>(&key);
            return display_date(stored ? *stored : QString());
        });
    // refresh_reminders leaves the key out when there is no amount, and such a cell shows a dash
    // instead of a formatted zero.
    model->set_column_format(AMOUNT_COLUMN, [this](const SortKey& key) {
        const qint64* amount = std::get_if<qint64>(&key);
        return amount ? fmt(*amount) : QStringLiteral("—");
    });
    // The tool tip is looked up by the row's reminder id when it is asked for, so it follows the
    // records of the last refresh. An id that is no longer among them gives an empty text.
    model->set_column_tool_tip(TITLE_COLUMN, [this](const QVariant& key) {
        const auto found = reminders_->reminder_records.find(key.toLongLong());
        return found == reminders_->reminder_records.end() ? QString() : tool_tip(found->second);
    });
    connect(p.list, &QTableView::doubleClicked, this,
            [this] { guarded(this, [this] { edit_reminder(); }); });
    layout->addWidget(p.list, 1);

    auto* grid = new QGridLayout;
    grid->addWidget(button(QStringLiteral("Düzenle / Detay"), [this] { edit_reminder(); }), 0, 0);
    grid->addWidget(
        button(QStringLiteral("Tamamlandı / Yeniden aç"), [this] { complete_reminder(); }), 0, 1);
    grid->addWidget(button(QStringLiteral("1 saat ertele"), [this] { snooze_reminder(1, 0); }), 0,
                    2);
    grid->addWidget(button(QStringLiteral("Yarın hatırlat"), [this] { snooze_reminder(0, 1); }), 0,
                    3);
    grid->addWidget(button(QStringLiteral("1 hafta ertele"), [this] { snooze_reminder(0, 7); }), 1,
                    0);
    grid->addWidget(
        button(QStringLiteral("Özel tarihe ertele"), [this] { snooze_reminder(0, 0, true); }), 1,
        1);
    grid->addWidget(
        button(QStringLiteral("Cariyi aç"),
               [this] {
                   open_customer(reminder_record().integer(QStringLiteral("customer_id")));
                   refresh();
               }),
        1, 2);
    grid->addWidget(
        button(
            QStringLiteral("Hatırlatmayı sil"), [this] { delete_reminder(); }, false, true),
        1, 3);
    layout->addLayout(grid);
    // The widgets and their connections are all in place, so refreshes may run from here on.
    p.building = false;
    return widget;
}

// Rereads the reminders of the chosen filter, rebuilds the rows together with the records behind
// them, and marks until when the result holds. The records are kept by id because the actions and
// tool tips find them through the row's key.
void MainWindow::refresh_reminders() {
    if (!reminders_ || reminders_->building) return;
    RemindersPage& p = *reminders_;
    // Taken before the read: a write that lands while the list is being read then differs from
    // this stamp, instead of passing for something already shown.
    const DataStamp before = Freshness::stamp(s);
    // One moment serves the query, the status of each line and the search for the next change, so
    // the three cannot disagree about what is due.
    const QDateTime moment = clock::now();
    const QString current = stamp(moment);
    const auto filter = static_cast<Service::ReminderFilter>(p.filter->currentIndex());
    Records list = s.reminder_list(filter, current);

    // emplace below does not replace an entry that exists, so without this a reminder read again
    // would keep its old record.
    p.reminder_records.clear();
    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(list.size()));
    std::map<int, QColor> colours;
    const Positions at = list.empty() ? Positions() : Positions(list.front());
    for (Record& r : list) {
        const std::vector<QVariant>& v = r.values();
        const bool done = v[at.done].toLongLong() != 0;
        const QString notify_at = v[at.notify_at].toString();
        // A text comparison of two stamps, with equality counting as due: a reminder for 09:00:00
        // is due when the current stamp reads 09:00:00, and still coming at 08:59:59.
        const bool due = notify_at <= current;
        // Done is tested first, so a completed reminder whose time has passed shows as completed
        // and not as due; the colours below follow the same order.
        const QString status = done  ? QStringLiteral("Tamamlandı")
                               : due ? QStringLiteral("Zamanı geldi")
                                     : QStringLiteral("Yaklaşıyor");
        // A reminder saved without an amount for a customer owing nothing stores 0: no amount.
        const qint64 expected = v[at.expected_amount].toLongLong();
        const Cell amount =
            expected != 0 ? Cell(SortValue{QString(), expected}) : Cell(std::nullopt);
        // The size before the append is the index this row is about to get. The indexes only grow,
        // so the end is the right hint for each insertion.
        colours.emplace_hint(colours.end(), int(rows.size()),
                             done  ? DONE_COLOUR
                             : due ? DUE_COLOUR
                                   : COMING_COLOUR);
        const qint64 id = v[at.id].toLongLong();
        rows.append({id,
                     {v[at.customer_title].toString(), v[at.title].toString(),
                      SortValue{QString(), v[at.event_at].toString()},
                      SortValue{QString(), notify_at}, v[at.priority].toString(), status, amount}});
        // The record is moved away last, after the row has taken its values from it.
        p.reminder_records.emplace(id, std::move(r));
    }
    fill_table(p.list, rows, {AMOUNT_COLUMN}, colours);
    // A line's status and the time filters change only when an open reminder's time comes or
    // comes within the week; nothing else moves the page but a write.
    const QString change = s.next_reminder_change(current);
    // With no change ahead the lines hold until the end of the year 9999, so in practice only a
    // write makes them stale.
    p.freshness.mark(s, before,
                     change.isEmpty() ? QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))
                                      : QDateTime::fromString(change, Qt::ISODate));
}

// Gives a copy of the chosen reminder, so the caller's record outlives a refill of the map while a
// dialog is open. A key without a record ends in the error that asks for a choice, which stops the
// calling action before it writes anything.
Record MainWindow::reminder_record() {
    const qint64 id = selected(reminders_->list).toLongLong();
    const auto found = reminders_->reminder_records.find(id);
    if (found == reminders_->reminder_records.end())
        throw UserError(QStringLiteral("Önce listeden bir kayıt seçin."));
    return found->second;
}

void MainWindow::new_reminder() {
    ReminderDialog dialog(this, s);
    modal::exec(dialog);
    refresh();
}

// An automatic reminder mirrors a dated debit: its date and amount are edited on the movement.
void MainWindow::edit_reminder() {
    const Record reminder = reminder_record();
    if (is_automatic(reminder)) {
        // The movement is read anew, since it may have been deleted after the list was filled. In
        // that case the reminder's own description is all that is left to show, and it goes into
        // the message.
        const std::optional<Record> movement =
            s.live_movement(reminder.integer(QStringLiteral("movement_id")));
        if (!movement)
            throw UserError(QStringLiteral("İlgili hareket silinmiş. Geçmiş bilgi: ") +
                            reminder.text(QStringLiteral("description")));
        // Customer and kind come from the movement itself, not from the reminder.
        MovementDialog dialog(this, s, movement->integer(QStringLiteral("customer_id")),
                              movement->text(QStringLiteral("kind")), std::nullopt, *movement);
        modal::exec(dialog);
    } else {
        ReminderDialog dialog(this, s, std::nullopt, reminder);
        modal::exec(dialog);
    }
    refresh();
}

// Works as a switch: a stored done of 0 is sent as true and 1 as false. The empty second argument
// stands where snooze_reminder passes a new time.
void MainWindow::complete_reminder() {
    const Record reminder = reminder_record();
    s.reminder_action(reminder.integer(QStringLiteral("id")), std::nullopt,
                      reminder.integer(QStringLiteral("done")) == 0);
    refresh();
}

// Counts from now, not from the reminder's stored time: at 14:30 on 10 March, (1, 0) gives 15:30
// the same day and (0, 7) gives 14:30 on 17 March. With custom set, the prompt's time replaces
// that result. The id is taken first, so a list refilled behind the prompt does not change which
// reminder is moved.
void MainWindow::snooze_reminder(int hours, int days, bool custom) {
    const qint64 id = reminder_record().integer(QStringLiteral("id"));
    QString until = stamp(clock::now().addSecs(qint64(hours) * 3600).addDays(days));
    if (custom) {
        DatePrompt prompt(this, QStringLiteral("Hatırlatmayı ertele"), true);
        // Closing the prompt without accepting leaves the reminder as it was.
        if (modal::exec(prompt) != QDialog::Accepted) return;
        until = iso(prompt.when);
    }
    s.reminder_action(id, until);
    refresh();
}

// The reminder is taken before the question: a tick may refill the list while it is asked.
void MainWindow::delete_reminder() {
    const qint64 id = reminder_record().integer(QStringLiteral("id"));
    if (!confirm(this, QStringLiteral("Bu hatırlatmayı silmek istediğinize emin misiniz?"))) return;
    s.delete_reminder(id);
    refresh();
}

}  // namespace zembra
