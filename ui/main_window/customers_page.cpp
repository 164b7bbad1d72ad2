// The customers page ("Cariler"): the customer list with its search and filter, and the
// actions that open the customer dialogs and the card.
#include "ui/main_window/customers_page.h"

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

TableRow customer_row(const Record& customer, const MainWindow& window) {
    const auto amount = [&](const char* column) {
        const qint64 value = customer.integer(QString::fromLatin1(column));
        return Cell(SortValue{window.fmt(value), value});
    };
    const QString last = customer.text(QStringLiteral("last_transaction"));
    return {customer[QStringLiteral("id")],
            {customer.text(QStringLiteral("code")), customer.text(QStringLiteral("title")),
             customer.text(QStringLiteral("phone")), SortValue{display_date(last), last},
             amount("debit"), amount("credit"), amount("balance"), status_text(customer)}};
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

void MainWindow::refresh_customers() {
    if (!customers_ || !customers_->table) return;
    CustomersPage& p = *customers_;
    p.search_delay->stop();
    p.rows = s.customers(QString(), p.filter->currentText());
    // Folded once per refresh, so that each keystroke only compares.
    p.search_texts.clear();
    p.search_texts.reserve(p.rows.size());
    for (const Record& customer : p.rows) p.search_texts.push_back(customer_search_text(customer));
    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(p.rows.size()));
    for (const Record& customer : p.rows) rows.append(customer_row(customer, *this));
    fill_table(p.table, rows, AMOUNT_COLUMNS);
    narrow_customers(p);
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
