// The customers page ("Cariler"): the customer list with its search and filter, and the
// actions that open the customer dialogs and the card.
#include "ui/main_window/customers_page.h"

#include "core/clock.h"
#include "core/ledger_figures.h"
#include "core/money.h"
#include "core/service.h"
#include "core/text.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/dialogs/customer_dialog.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {
namespace {

const QStringList COLUMNS = {QStringLiteral("Cari kod"), QStringLiteral("Ünvan"),
                             QStringLiteral("Telefon"),  QStringLiteral("Son işlem"),
                             QStringLiteral("Borç"),     QStringLiteral("Alacak"),
                             QStringLiteral("Bakiye"),   QStringLiteral("Durum")};
const QList<int> AMOUNT_COLUMNS = {4, 5, 6};
constexpr int TITLE_COLUMN = 1;

QString status_text(const Record& customer) {
    QString text = customer.integer(QStringLiteral("overdue")) != 0 ? QStringLiteral("Gecikmiş")
                                                                    : QStringLiteral("Güncel");
    if (customer.integer(QStringLiteral("blacklisted")) != 0)
        text += QStringLiteral(" / Kara liste");
    if (customer.integer(QStringLiteral("active")) == 0) text += QStringLiteral(" / Pasif");
    if (customer.integer(QStringLiteral("demo")) != 0) text += QStringLiteral(" / DEMO");
    return text;
}

TableRow customer_row(const Record& customer, const QString& currency) {
    const auto amount = [&](const char* column) {
        const qint64 value = customer.integer(QString::fromLatin1(column));
        return Cell(SortValue{money(value, currency), value});
    };
    const QString last = customer.text(QStringLiteral("last_transaction"));
    return {customer[QStringLiteral("id")],
            {customer.text(QStringLiteral("code")), customer.text(QStringLiteral("title")),
             customer.text(QStringLiteral("phone")), SortValue{display_date(last), last},
             amount("debit"), amount("credit"), amount("balance"), status_text(customer)}};
}

}  // namespace

// The customers of a filter with what each is found by and its list row. Needs no widget, so a
// worker thread builds it and the window's thread only puts it in place.
struct CustomerRows {
    Records customers;
    std::vector<CustomerSearchText> search_texts;
    QList<TableRow> rows;
};

namespace {

CustomerRows customer_rows(Records customers, const QString& currency) {
    CustomerRows made;
    // Folded once per refresh, so that each keystroke only compares.
    made.search_texts.reserve(customers.size());
    made.rows.reserve(static_cast<qsizetype>(customers.size()));
    for (const Record& customer : customers) {
        made.search_texts.push_back(customer_search_text(customer));
        made.rows.append(customer_row(customer, currency));
    }
    made.customers = std::move(customers);
    return made;
}

// Narrows the rows read last by the search text, as the service's search would, without
// reading them again.
void narrow_customers(CustomersPage& page) {
    const QString search = page.search->text();
    std::function<bool(int)> keep;
    if (!search.isEmpty()) {
        keep = [texts = &page.search_texts, folded = fold(search)](int row) {
            return matches((*texts)[static_cast<size_t>(row)], folded);
        };
    }
    narrow(page.table, std::move(keep));
    page.count->setText(QStringLiteral("%1 cari  ·  Pozitif bakiye = cariden alacağınız")
                            .arg(model_of(page.table)->rowCount()));
}

}  // namespace

QWidget* MainWindow::build_customers() {
    customers_ = std::make_unique<CustomersPage>();
    CustomersPage& p = *customers_;
    auto [widget, layout] =
        page(QStringLiteral("Cari hesaplar"),
             QStringLiteral("Müşterilerinizi ve hesap bakiyelerinizi tek yerden "
                            "yönetin."));

    auto* bar = new QHBoxLayout;
    p.search = line();
    p.search->setObjectName(QStringLiteral("customer_search"));
    p.search->setPlaceholderText(QStringLiteral("Ünvan, cari kodu veya telefon ara…"));
    p.filter = combo(CUSTOMER_FILTERS);
    p.filter->setObjectName(QStringLiteral("customer_filter"));
    bar->addWidget(p.search, 1);
    bar->addWidget(p.filter);
    bar->addWidget(button(
        QStringLiteral("+ Yeni cari"), [this] { new_customer(); }, true));
    layout->addLayout(bar);

    p.table = keyed_table(COLUMNS);
    p.table->setObjectName(QStringLiteral("customer_table"));
    enable_sorting(p.table, TITLE_COLUMN);
    layout->addWidget(p.table, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(button(QStringLiteral("Cariyi aç"),
                             [this] { open_customer(selected(customers_->table).toLongLong()); }));
    footer->addWidget(button(QStringLiteral("Düzenle"), [this] { edit_customer(); }));
    footer->addWidget(button(
        QStringLiteral("Cariyi sil"), [this] { delete_selected_customer(); }, false, true));
    footer->addStretch(1);
    p.refresh = new PageRefresh<CustomerRows>(
        s,
        [this](CustomerRows& made) {
            CustomersPage& page = *customers_;
            page.search_delay->stop();
            page.rows = std::move(made.customers);
            page.search_texts = std::move(made.search_texts);
            fill_table(page.table, made.rows, AMOUNT_COLUMNS);
            narrow_customers(page);
            // Whether a debt is late moves at midnight even when the data does not.
            return QDateTime(clock::now().date().addDays(1), QTime(0, 0));
        },
        widget);
    footer->addWidget(p.refresh->busy_mark());
    p.count = label(QString());
    p.count->setObjectName(QStringLiteral("customer_count"));
    p.count->setWordWrap(false);
    footer->addWidget(p.count);
    layout->addLayout(footer);

    // Typing narrows the rows in memory once the keys rest; the list is read again only on a
    // real refresh (navigation, after a dialog, another filter).
    p.search_delay = new QTimer(widget);
    p.search_delay->setObjectName(QStringLiteral("customer_search_delay"));
    p.search_delay->setSingleShot(true);
    p.search_delay->setInterval(CustomersPage::SEARCH_DELAY_MS);
    connect(p.search_delay, &QTimer::timeout, this,
            [this] { guarded(this, [this] { narrow_customers(*customers_); }); });
    connect(p.search, &QLineEdit::textChanged, p.search_delay,
            [this] { customers_->search_delay->start(); });
    connect(p.filter, &QComboBox::currentTextChanged, this,
            [this] { guarded(this, [this] { refresh_customers(); }); });
    connect(p.table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const qint64 id = model_of(customers_->table)->key(index.row()).toLongLong();
        guarded(this, [this, id] { open_customer(id); });
    });
    return widget;
}

// The list is read again only when the file, the company, the filter or the day changed.
void MainWindow::refresh_customers() {
    if (!customers_ || !customers_->table) return;
    CustomersPage& p = *customers_;
    const QString filter = p.filter->currentText();
    p.refresh->request(filter, [company = s.company_id(), filter, today = clock::now().date(),
                                currency = currency](Connection& c) {
        return customer_rows(
            company ? ledger::customer_list(c, *company, today, QString(), filter) : Records(),
            currency);
    });
}

void MainWindow::new_customer() {
    CustomerDialog dialog(this, s);
    const bool accepted = modal::exec(dialog) == QDialog::Accepted;
    refresh();
    if (accepted && dialog.cid) open_customer(*dialog.cid);
}

void MainWindow::edit_customer() {
    const qint64 id = selected(customers_->table).toLongLong();
    CustomerDialog dialog(this, s, id);
    modal::exec(dialog);
    refresh();
}

void MainWindow::delete_selected_customer() {
    const qint64 id = selected(customers_->table).toLongLong();
    if (delete_customer_with_confirmation(this, s, id)) refresh();
}

void MainWindow::open_customer(qint64 customer_id) {
    CustomerDetail card(this, s, customer_id);
    modal::exec(card);
    refresh();
}

// The filter is set before the page is shown, so that showing it reads the list once.
void MainWindow::open_blacklist() {
    {
        const QSignalBlocker quiet(customers_->filter);
        customers_->filter->setCurrentText(QStringLiteral("Kara liste"));
    }
    navigate(1);
}

}  // namespace zembra
