/*
 * The customer card: heading, totals, aging line, balance chart and a table of movements that can
 * be filtered by kind. The constructor builds the widgets and refresh() fills them from the
 * service; the handlers that add or change something open a modal dialog and then call refresh()
 * again. movements_ is the shared state: refresh_movements() loads it, and the aging line and
 * edit_movement() work from that copy. A deleted customer closes the card.
 */
#include "ui/dialogs/customer_detail.h"

#include "core/chart_figures.h"
#include "core/money.h"
#include "core/service.h"
#include "ui/charts/charts.h"
#include "ui/dialogs/customer_dialog.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/keyed_table.h"
#include "ui/modal.h"
#include "ui/reports/statement_dialog.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zembra {
namespace {

// Columns are addressed by position elsewhere: AMOUNT_COLUMNS, the date columns 0, 4 and 7 in the
// constructor, and the cell order in refresh_movements(). A change here has to be carried through
// to all of them.
const QStringList COLUMNS = {QStringLiteral("Tarih / Saat"), QStringLiteral("İşlem"),
                             QStringLiteral("Tutar"),        QStringLiteral("Açıklama"),
                             QStringLiteral("Vade"),         QStringLiteral("Bakiye"),
                             QStringLiteral("Kullanıcı"),    QStringLiteral("Kayıt tarihi")};
const QList<int> AMOUNT_COLUMNS = {2, 5};
const QString ALL = QStringLiteral("Tümü");
// The card's own order of the kinds, which differs from KINDS.
const QStringList FILTERS = {ALL, QStringLiteral("Borçlandır"), QStringLiteral("Tahsilat"),
                             QStringLiteral("Alacaklandır"), QStringLiteral("Ödeme")};
// Paired by index with KINDS, which must therefore not have more entries than there are keys here.
const Qt::Key KIND_KEYS[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};

// Lays out one group at the left and one at the right with a stretch between them. A negative
// spacing keeps the style's default. The layout makes the widgets children of the returned row.
QWidget* row_of(const std::vector<QWidget*>& before, const std::vector<QWidget*>& after,
                int spacing = -1) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    for (QWidget* widget : before) layout->addWidget(widget);
    layout->addStretch(1);
    for (QWidget* widget : after) layout->addWidget(widget);
    return row;
}

// Formats the sort key of a date cell. The movement's own date is keyed by a pair of text and id,
// the other two date columns by text alone; a key of another type would make std::get throw.
QString date_of(const SortKey& key) {
    if (const auto* stamp = std::get_if<std::pair<QString, qint64>>(&key))
        return display_date(stamp->first);
    return display_date(std::get<QString>(key));
}

// The movements' columns, found once per read instead of by name in every row.
struct MovementColumns {
    explicit MovementColumns(const Record& first) {
        // Positions are taken from the first record and used for the whole list, so the records
        // must share one column order. All eight names have to be present, as indexOf gives -1 for
        // a missing one.
        const QStringList& names = first.columns();
        for (auto [at, name] : {std::pair{&id, "id"},
                                {&kind, "kind"},
                                {&amount, "amount"},
                                {&occurred, "occurred_at"},
                                {&description, "description"},
                                {&due, "due_date"},
                                {&user, "username"},
                                {&created, "created_at"}})
            *at = static_cast<size_t>(names.indexOf(QLatin1String(name)));
    }
    size_t id, kind, amount, occurred, description, due, user, created;
};

}  // namespace

// Creates the widgets and ends with refresh(), which touches nearly all of them and so has to stay
// last. The currency is read once here; a change to that setting shows when the card is next
// opened.
CustomerDetail::CustomerDetail(QWidget* parent, Service& service, qint64 customer_id)
    : QDialog(parent),
      s_(service),
      customer_id_(customer_id),
      currency_(service.settings().value(QStringLiteral("currency"))) {
    setWindowTitle(QStringLiteral("Cari hesabı"));
    resize(1160, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    title_ = label(QString(), QStringLiteral("heading"));
    summary_ = label(QString(), QStringLiteral("subheading"));
    layout->addWidget(title_);
    layout->addWidget(summary_);
    layout->addWidget(build_actions());
    layout->addWidget(build_summary());
    aging_ = label(QString(), QStringLiteral("subheading"));
    aging_->setObjectName(QStringLiteral("customer_aging"));
    aging_->setWordWrap(false);
    layout->addWidget(aging_);
    balance_chart_ = new BalanceChart(currency_);
    balance_chart_->setFixedHeight(130);
    layout->addWidget(balance_chart_);
    layout->addWidget(build_filter_bar());
    table_ = keyed_table(COLUMNS);
    table_->setObjectName(QStringLiteral("movement_table"));
    // Dates and amounts are formatted for the rows in sight only: a card can hold thousands.
    KeyedTableModel* model = model_of(table_);
    // These cells hold raw date text as their sort key, and date_of turns it into the displayed
    // form.
    for (const int column : {0, 4, 7}) model->set_column_format(column, date_of);
    for (const int column : AMOUNT_COLUMNS)
        model->set_column_format(
            column, [this](const SortKey& key) { return money(std::get<qint64>(key), currency_); });
    enable_sorting(table_, 0, true);
    // Opening the editor can fail in the service; guarded shows the reason to the user.
    connect(table_, &QTableView::doubleClicked, this,
            [this] { guarded(this, [this] { edit_movement(); }); });
    layout->addWidget(table_, 1);
    layout->addWidget(build_footer());

    // The keys belong to this window: they work wherever its focus is, and not once another
    // window (the main window, a dialog opened from here) is active.
    for (int i = 0; i < static_cast<int>(KINDS.size()); ++i) {
        // The key at index i adds a movement of KINDS[i], matching the "[F1]" to "[F4]" that
        // build_actions() prints on the buttons. The kind is captured by copy because the handler
        // runs long after the loop.
        auto* shortcut = new QShortcut(QKeySequence(KIND_KEYS[i]), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, kind = KINDS[i]] { guarded(this, [&] { add_movement(kind); }); });
    }
    refresh();
}

QWidget* CustomerDetail::build_actions() {
    std::vector<QWidget*> kinds;
    for (int i = 0; i < static_cast<int>(KINDS.size()); ++i) {
        const QString& kind = KINDS[i];
        kinds.push_back(button(
            QStringLiteral("+ %1  [F%2]").arg(kind).arg(i + 1),
            [this, kind] { add_movement(kind); }, kind == u"Tahsilat"));
    }
    return row_of(kinds,
                  {button(QStringLiteral("Cariyi düzenle"), [this] { edit_customer(); }),
                   button(QStringLiteral("Hatırlatma"), [this] { open_reminder(); }),
                   button(QStringLiteral("Ekstre"),
                          [this] {
                              StatementDialog dialog(this, s_, customer_id_);
                              modal::exec(dialog);
                          }),
                   button(
                       QStringLiteral("Cariyi sil"), [this] { delete_customer(); }, false, true)});
}

QWidget* CustomerDetail::build_summary() {
    // The first text of each pair is the key that refresh() looks up in the customer's totals, so
    // it must match the names used there; the second is the caption.
    const std::pair<QString, QString> cards[] = {
        {QStringLiteral("Borçlandır"), QStringLiteral("Toplam Borçlandırma")},
        {QStringLiteral("Tahsilat"), QStringLiteral("Toplam Tahsilat")},
        {QStringLiteral("balance"), QStringLiteral("Güncel Bakiye")},
        {QStringLiteral("Alacaklandır"), QStringLiteral("Toplam Alacaklandırma")},
        {QStringLiteral("Ödeme"), QStringLiteral("Toplam Ödeme")}};
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const auto& [total, caption] : cards) {
        const bool balance = total == u"balance";
        auto* card = new QFrame;
        card->setObjectName(balance ? QStringLiteral("ledgerBalanceCard")
                                    : QStringLiteral("ledgerSummaryCard"));
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(13, 12, 13, 12);
        inner->setSpacing(8);
        inner->addWidget(label(caption, balance ? QStringLiteral("ledgerBalanceTitle")
                                                : QStringLiteral("ledgerSummaryTitle")));
        auto* value = new SummaryMoneyLabel(balance);
        value->setProperty("total", total);
        inner->addWidget(value);
        // Remembered by key so that refresh() can set the amounts; the labels have none until
        // then.
        totals_[total] = value;
        // The balance card gets a slightly larger share of the width: 12 parts of 56, against 11
        // for each of the other four.
        layout->addWidget(card, balance ? 12 : 11);
    }
    return row;
}

QWidget* CustomerDetail::build_filter_bar() {
    filter_ = combo(FILTERS);
    filter_->setObjectName(QStringLiteral("movement_filter"));
    // A change of filter reloads the whole card. table_ does not exist yet when this is connected,
    // so the filter's text must not be changed before the constructor has created it.
    connect(filter_, &QComboBox::currentTextChanged, this,
            [this] { guarded(this, [this] { refresh(); }); });
    QLabel* hint = label(QStringLiteral("Bakiye, hareketin tarihindeki hesap bakiyesidir."),
                         QStringLiteral("subheading"));
    hint->setWordWrap(false);
    return row_of({label(QStringLiteral("Hareket türü")), filter_}, {hint});
}

QWidget* CustomerDetail::build_footer() {
    return row_of({button(QStringLiteral("Hareketi düzenle"), [this] { edit_movement(); }),
                   button(
                       QStringLiteral("Hareketi sil"), [this] { delete_movement(); }, false, true)},
                  {button(QStringLiteral("Kapat"), [this] { accept(); })});
}

// refresh_movements() has to run before refresh_aging(), which uses the list it loads. The totals
// come from the service and not from the visible rows, so the filter does not alter them.
void CustomerDetail::refresh() {
    refresh_heading(s_.customer(customer_id_));
    refresh_movements();
    const CustomerTotals totals = s_.customer_totals(customer_id_);
    for (const auto& [total, value] : totals_) {
        const QString text = money(totals.value(total), currency_);
        value->setText(text);
        value->setToolTip(text);
    }
    refresh_aging();
}

void CustomerDetail::refresh_aging() {
    const ledger::Aging groups = s_.customer_aging(customer_id_, movements_);
    // A total of zero gets a sentence of its own instead of a row of zero amounts.
    if (groups.total() == 0) {
        aging_->setText(QStringLiteral("Yaşlandırma: açık borç yok"));
        return;
    }
    QStringList parts;
    // Captions and open amounts are matched by index, so the two lists must keep the same order
    // and length.
    for (size_t i = 0; i < groups.open.size(); ++i)
        parts << ledger::AGE_GROUP_CAPTIONS[i] + QStringLiteral(": ") +
                     money(groups.open[i], currency_);
    aging_->setText(QStringLiteral("Yaşlandırma  ·  ") + parts.join(QStringLiteral("  ·  ")));
}

void CustomerDetail::refresh_heading(const Record& customer) {
    title_->setText(customer.text(QStringLiteral("title")));
    const QString phone = customer.text(QStringLiteral("phone"));
    // Code, phone and state are shown in any case, with "Telefon yok" for an empty phone; the
    // blacklist and demo marks are added when set, and the note goes on a second line.
    QStringList parts = {customer.text(QStringLiteral("code")),
                         phone.isEmpty() ? QStringLiteral("Telefon yok") : phone,
                         customer.integer(QStringLiteral("active")) != 0 ? QStringLiteral("Aktif")
                                                                         : QStringLiteral("Pasif")};
    if (customer.integer(QStringLiteral("blacklisted")) != 0) parts << QStringLiteral("KARA LİSTE");
    if (customer.integer(QStringLiteral("demo")) != 0) parts << QStringLiteral("DEMO");
    QString text = parts.join(QStringLiteral("  ·  "));
    const QString note = customer.text(QStringLiteral("note"));
    if (!note.isEmpty()) text += u'\n' + note;
    summary_->setText(text);
}

// The running balance runs over every movement, whatever the filter shows, so that each row's
// "Bakiye" is the account's balance right after it.
void CustomerDetail::refresh_movements() {
    const QString shown_kind = filter_->currentText();
    movements_ = s_.movements(customer_id_);
    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(movements_.size()));
    // An empty list has no first record to take positions from. `at` is then empty, which is fine
    // because the loop that uses it does not run.
    const std::optional<MovementColumns> at =
        movements_.empty() ? std::nullopt : std::optional<MovementColumns>(movements_.front());
    qint64 running = 0;
    for (const Record& movement : movements_) {
        const std::vector<QVariant>& v = movement.values();
        const QString kind = v[at->kind].toString();
        const qint64 amount = v[at->amount].toLongLong();
        // Kinds in POSITIVE add and the rest subtract: 500 of the first sort and then 200 of the
        // second give 500 and 300. This relies on the service returning movements from oldest to
        // newest.
        running += POSITIVE.contains(kind) ? amount : -amount;
        // Must come after the sum. With the filter hiding the 500 above, the row of 200 still
        // shows 300.
        if (shown_kind != ALL && shown_kind != kind) continue;
        const qint64 id = v[at->id].toLongLong();
        // The row's key is the movement's id, which the edit and delete handlers get back through
        // selected(). Dates and amounts are passed as raw sort keys with an empty text and
        // formatted by the model, so amounts sort as numbers. The id next to the date settles the
        // order of movements with the same time stamp.
        rows.append({id,
                     {SortValue{{}, std::pair(v[at->occurred].toString(), id)}, kind,
                      SortValue{{}, amount}, v[at->description].toString(),
                      SortValue{{}, v[at->due].toString()}, SortValue{{}, running},
                      v[at->user].toString(), SortValue{{}, v[at->created].toString()}}});
    }
    fill_table(table_, rows, AMOUNT_COLUMNS);
    // The chart is given all movements whatever the filter shows, and is hidden when the customer
    // has none.
    balance_chart_->show_points(balance_history(movements_));
    balance_chart_->setVisible(!movements_.empty());
}

void CustomerDetail::add_movement(const QString& kind) {
    MovementDialog dialog(this, s_, customer_id_, kind);
    modal::exec(dialog);
    // Runs whether the dialog was saved or cancelled, as its result is not looked at.
    refresh();
}

void CustomerDetail::edit_customer() {
    CustomerDialog dialog(this, s_, customer_id_);
    modal::exec(dialog);
    refresh();
}

void CustomerDetail::open_reminder() {
    ReminderDialog dialog(this, s_, customer_id_);
    modal::exec(dialog);
    refresh();
}

void CustomerDetail::delete_customer() {
    // After a deletion there is no customer left to reload, so the card closes instead of
    // refreshing. If the user declined, it stays open as it was.
    if (delete_customer_with_confirmation(this, s_, customer_id_)) accept();
}

// Looks the selected id up in movements_ and passes that record to the dialog, so editing starts
// from the values last loaded. If the id is not among them, nothing opens.
void CustomerDetail::edit_movement() {
    const qint64 id = selected(table_).toLongLong();
    const auto movement = std::find_if(movements_.begin(), movements_.end(), [id](const Record& m) {
        return m.integer(QStringLiteral("id")) == id;
    });
    if (movement == movements_.end()) return;
    MovementDialog dialog(this, s_, customer_id_, movement->text(QStringLiteral("kind")),
                          std::nullopt, *movement);
    modal::exec(dialog);
    refresh();
}

void CustomerDetail::delete_movement() {
    // The id is taken before the two questions, so the movement chosen at the start is the one
    // deleted. Refusing the confirmation or cancelling the reason leaves everything as it was.
    const qint64 id = selected(table_).toLongLong();
    if (!confirm(this, QStringLiteral("Seçili hareket silinecek ve cari bakiyesi yeniden "
                                      "hesaplanacak. Devam edilsin mi?")))
        return;
    QInputDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("Silme nedeni"));
    prompt.setLabelText(QStringLiteral("Denetim kaydına yazılacak nedeni girin:"));
    prompt.setInputMode(QInputDialog::TextInput);
    if (modal::exec(prompt) != QDialog::Accepted) return;
    // The reason is passed on as typed, and may be empty here.
    s_.delete_movement(id, prompt.textValue());
    // Later rows carry balances that included the deleted amount, so the whole list is calculated
    // anew.
    refresh();
}

}  // namespace zembra
