// The overview page ("Genel Bakış"): the figures of the ledger, the blacklist card and what
// needs attention today.
#include "ui/main_window/overview_page.h"

#include "backup/backup_age.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/error.h"
#include "core/ledger_figures.h"
#include "core/log.h"
#include "core/overview.h"
#include "core/service.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace zembra {
namespace {

// Shared by overdue collections and by reminders whose time has come. Collections due today and
// reminders still ahead have colours of their own.
const QColor LATE("#be504a");
const QColor TODAY("#245fa8");
const QColor APPROACHING("#a07626");
// The theme's warning colour, that of the backup page's warning line.
const QString BACKUP_OVERDUE_STYLE = QStringLiteral("color: #a07626; font-weight: 650;");
// The position of the backup page in the window's stack; it must agree with the case in
// MainWindow::refresh.
constexpr int BACKUP_PAGE = 5;

// The order fixes which figure each card shows: show_overview fills the cards by position, so its
// list of values must follow the same order.
const QStringList CARD_TITLES = {QStringLiteral("Toplam Alacak"),
                                 QStringLiteral("Toplam Borç"),
                                 QStringLiteral("Bugün Tahsil Edilecek"),
                                 QStringLiteral("Gecikmiş Tahsilatlar"),
                                 QStringLiteral("Yaklaşan / Gecikmiş Hatırlatmalar"),
                                 QStringLiteral("Toplam Cari Sayısı")};

// Positions in CARD_TITLES, counted from 0. They must move along with the titles.
constexpr int TODAY_CARD = 2;
constexpr int OVERDUE_CARD = 3;
// Positions within a row's cells. The table's headings, both row builders and the column formats
// have to agree on them.
constexpr int AMOUNT_COLUMN = 2;
constexpr int TIME_COLUMN = 3;

// The frame of every card of the page: its title in the card's caption style on top.
QVBoxLayout* card_layout(QFrame* card, const QString& title) {
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 15, 18, 15);
    layout->addWidget(label(title, QStringLiteral("cardTitle")));
    return layout;
}

// A figure card: its title over the value, "—" until the first refresh.
QFrame* figure_card(const QString& title, QLabel*& value, bool danger) {
    auto* card = new QFrame;
    QVBoxLayout* layout = card_layout(card, title);
    // The label is handed back through the reference, so that the page can replace its text on
    // each refresh.
    value = label(QStringLiteral("—"),
                  danger ? QStringLiteral("metricDanger") : QStringLiteral("metric"));
    layout->addWidget(value);
    return card;
}

// The amount and time cells carry their stored values; the list formats only the rows in sight.
TableRow collection_row(const DueCollection& item) {
    // Two days late gives "2 gün gecikmiş"; zero gives "Bugün vade".
    QString state = item.late_days > 0 ? QStringLiteral("%1 gün gecikmiş").arg(item.late_days)
                                       : QStringLiteral("Bugün vade");
    if (item.done) state += QStringLiteral(" • Takip kapalı");
    // The customer's id is the row's key, which a double-click reads back to open the card.
    return {item.customer_id,
            {item.title, QStringLiteral("Tahsilat"), SortValue{QString(), item.remaining},
             SortValue{QString(), item.effective_due}, state}};
}

// A reminder saved without an expected payment stores 0: it has no amount to show.
TableRow reminder_row(const ComingReminder& reminder) {
    // An absent amount and a stored 0 are treated alike: both give an empty cell, which the amount
    // column shows as "—".
    const qint64 amount = reminder.expected_amount.value_or(0);
    return {
        reminder.customer_id,
        {reminder.customer_title, reminder.title,
         amount != 0 ? Cell(SortValue{QString(), amount}) : Cell(std::nullopt),
         SortValue{QString(), reminder.notify_at},
         reminder.due ? QStringLiteral("Hatırlatma zamanı geldi") : QStringLiteral("Yaklaşıyor")}};
}

// Falls back to the built-in default when the key has no row, and to an empty string when it has
// no default either. A row that exists wins even if its value is empty.
QString stored_setting(Service& service, const QString& key) {
    const std::optional<Record> row =
        service.db().one(QStringLiteral("SELECT value FROM settings WHERE key=?"), {key});
    if (row) return row->text(QStringLiteral("value"));
    for (const auto& [name, value] : config::DEFAULTS())
        if (name == key) return value;
    return QString();
}

// Two settings read on the window's thread: cheap enough for every refresh and tick.
void show_backup_age(Service& service, OverviewPage& o) {
    // The age is measured against today's date and so can change without any write to the file;
    // that is why it is worked out outside the ledger's refresh.
    const BackupAge age =
        backup_age(stored_setting(service, QStringLiteral("last_backup")),
                   stored_setting(service, QStringLiteral("backup_mode")), clock::now().date());
    o.backup_age_text->setText(age.text);
    // The empty style removes the warning colour again once the backup is no longer overdue.
    o.backup_age_text->setStyleSheet(age.overdue ? BACKUP_OVERDUE_STYLE : QString());
}

// A line of the top row that acts as a link to the backup page.
ClickableCard* backup_age_line(QLabel*& text) {
    auto* line = new ClickableCard;
    line->setObjectName(QStringLiteral("backupAge"));
    line->setAccessibleName(
        QStringLiteral("Son doğrulanmış yedek, Yedekleme sayfasını açmak için tıklayın"));
    line->setToolTip(QStringLiteral("Yedekleme sayfasını aç"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts empty and is handed back through the reference; show_backup_age fills it.
    text = label(QString(), QStringLiteral("subheading"));
    text->setWordWrap(false);
    layout->addWidget(text);
    return line;
}

// Puts the figures, the blacklist card, the attention rows and the hints on the page.
void show_overview(const MainWindow& window, OverviewPage& o, const Overview& data) {
    const Dashboard& f = data.figures;
    // In the order of CARD_TITLES: four amounts in the company's currency format, then two plain
    // counts.
    const std::array<QString, 6> values = {
        window.fmt(f.receivable), window.fmt(f.payable),        window.fmt(f.today),
        window.fmt(f.overdue),    QString::number(f.reminders), QString::number(f.customers)};
    for (size_t i = 0; i < values.size(); ++i) o.figures[i]->setText(values[i]);
    o.blacklist_count->setText(QStringLiteral("%1 Cari").arg(data.blacklist.count));
    o.blacklist_amount->setText(window.fmt(data.blacklist.receivable) +
                                QStringLiteral(" Riskli Alacak"));

    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(data.attention.size()));
    // Colours are looked up by row number, not by customer, since one customer can have several
    // rows.
    std::map<int, QColor> colours;
    // Each attention row only points into one of two lists: its flag picks reminders or
    // collections and its index the entry. The order of the attention list becomes the order on
    // the page.
    for (const AttentionRow& row : data.attention) {
        if (row.reminder) {
            const ComingReminder& reminder = data.reminders[row.index];
            // The number of rows so far is the index the next row will get, so the colour must be
            // stored before the append. The indexes only grow, which makes the end of the map the
            // right hint.
            colours.emplace_hint(colours.end(), static_cast<int>(rows.size()),
                                 reminder.due ? LATE : APPROACHING);
            rows.append(reminder_row(reminder));
        } else {
            const DueCollection& item = data.collections[row.index];
            colours.emplace_hint(colours.end(), static_cast<int>(rows.size()),
                                 item.late_days > 0 ? LATE : TODAY);
            rows.append(collection_row(item));
        }
    }
    fill_table(o.attention, rows, {AMOUNT_COLUMN}, colours);
    o.hint->setText(rows.isEmpty()
                        ? QStringLiteral("Bugün bekleyen iş yok. Yeni cari ve hatırlatma ekleyerek "
                                         "başlayabilirsiniz.")
                        : QStringLiteral("Cari kartını açmak için bir satıra çift tıklayın."));
    // Kept on the page because the refresh callback returns it straight after this function.
    o.valid_until = data.valid_until;
}

}  // namespace

// Creates the page's state and widgets, with figures and table still empty; refresh_dashboard
// fills them later and must not run before this.
QWidget* MainWindow::build_dashboard() {
    overview_ = std::make_unique<OverviewPage>();
    OverviewPage& o = *overview_;
    auto [widget, layout] =
        page(QStringLiteral("İşletmenize genel bakış"),
             QStringLiteral("Bugünkü tahsilatlarınız, açık hesaplarınız ve sıradaki "
                            "görüşmeleriniz."));

    auto* top = new QHBoxLayout;
    QLabel* day = label(clock::now().date().toString(QStringLiteral("dd.MM.yyyy")) +
                            QStringLiteral("  ·  Hesaplar güncel"),
                        QStringLiteral("subheading"));
    day->setWordWrap(false);
    top->addWidget(day);
    // The callback puts a finished overview on the page and returns the time until which it holds.
    // show_overview has to run first, as it sets that time. The page's widget is the parent and so
    // deletes the object.
    o.refresh = new PageRefresh<Overview>(
        s,
        [this](Overview& data) {
            show_overview(*this, *overview_, data);
            return overview_->valid_until;
        },
        widget);
    top->addSpacing(12);
    top->addWidget(o.refresh->busy_mark());
    top->addSpacing(16);
    o.backup_age = backup_age_line(o.backup_age_text);
    // Wrapped in guarded so that a failure while the backup page opens is handled there instead of
    // leaving the click handler.
    connect(o.backup_age, &ClickableCard::clicked, this,
            [this] { guarded(this, [this] { navigate(BACKUP_PAGE); }); });
    top->addWidget(o.backup_age);
    top->addStretch(1);
    top->addWidget(button(QStringLiteral("+ Yeni cari"), [this] { new_customer(); }));
    top->addWidget(button(
        QStringLiteral("+ Hatırlatma"), [this] { new_reminder(); }, true));
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Three cards to a row: index 2 lands in row 0, column 2, and index 3 in row 1, column 0.
    // TODAY_CARD can serve as a column number below only because it lies in the first row.
    for (int i = 0; i < static_cast<int>(CARD_TITLES.size()); ++i)
        grid->addWidget(figure_card(CARD_TITLES[i], o.figures[i], i == OVERDUE_CARD), i / 3, i % 3);
    // The collections page's "Bugün" shows the same figure; the card says what it holds.
    auto* today_card = static_cast<QFrame*>(grid->itemAtPosition(0, TODAY_CARD)->widget());
    QLabel* today_note =
        label(QStringLiteral("Açık takipler ve ödeme planları"), QStringLiteral("subheading"));
    today_card->layout()->addWidget(today_note);
    today_card->setToolTip(ledger::TO_COLLECT_TODAY_MEANING);

    o.blacklist = new ClickableCard;
    o.blacklist->setAccessibleName(
        QStringLiteral("Kara Liste / Riskli Alacak, Cariler listesinde açmak için tıklayın"));
    QVBoxLayout* blacklist = card_layout(o.blacklist, QStringLiteral("Kara Liste / Riskli Alacak"));
    o.blacklist_count = label(QStringLiteral("—"), QStringLiteral("metricDanger"));
    o.blacklist_amount = label(QString());
    o.blacklist_amount->setStyleSheet(
        QStringLiteral("color: #be504a; font-weight: 650; font-size: 10pt;"));
    blacklist->addWidget(o.blacklist_count);
    blacklist->addWidget(o.blacklist_amount);
    connect(o.blacklist, &ClickableCard::clicked, this,
            [this] { guarded(this, [this] { open_blacklist(); }); });
    // Row 2 is the first one free below the six figure cards; a seventh card would land in this
    // cell.
    grid->addWidget(o.blacklist, 2, 0);
    layout->addLayout(grid);

    layout->addWidget(
        label(QStringLiteral("Bugünün tahsilatları ve hatırlatmaları"), QStringLiteral("section")));
    // Every row, however many: a list behind a model costs what its rows in sight cost.
    o.attention =
        keyed_table({QStringLiteral("Cari"), QStringLiteral("İş / Hatırlatma"),
                     QStringLiteral("Tutar"), QStringLiteral("Zaman"), QStringLiteral("Durum")});
    o.attention->setObjectName(QStringLiteral("attention"));
    KeyedTableModel* attention = model_of(o.attention);
    // The model keeps the plain number and the text is made for display. A key that holds no
    // number, as for a reminder without an amount, becomes a dash.
    attention->set_column_format(AMOUNT_COLUMN, [this](const SortKey& key) {
        const qint64* amount = std::get_if<qint64>(&key);
        return amount ? fmt(*amount) : QStringLiteral("—");
    });
    // The stored time stays the cell's key, and only its display form is made here.
    attention->set_column_format(TIME_COLUMN, [](const SortKey& key) {
        const QString* stored = std::get_if<QString>(&key);
        return display_date(stored ? *stored : QString());
    });
    // The selected row's key is text and is turned back into the customer's number. Collections
    // and reminders both carry that key, so either kind opens the customer's card.
    connect(o.attention, &QTableView::doubleClicked, this, [this] {
        guarded(this, [this] { open_customer(selected(overview_->attention).toLongLong()); });
    });
    layout->addWidget(o.attention, 1);
    o.hint = label(QString(), QStringLiteral("subheading"));
    layout->addWidget(o.hint);
    return widget;
}

// Two settings are read each time, the ledger only when the file or the company changed or the
// day moved on.
void MainWindow::refresh_dashboard() {
    // Requires build_dashboard to have run, since overview_ is dereferenced without a test.
    OverviewPage& o = *overview_;
    show_backup_age(s, o);
    // The company and the time are captured by value and the connection is passed in, so the
    // computation does not touch the window and works for the company that was active when it was
    // requested.
    o.refresh->request(QString(), [company = s.company_id(), now = clock::now()](Connection& c) {
        return compute_overview(c, company, now);
    });
}

}  // namespace zembra
