#include "ui/dialogs/customer_detail.h"

#include "core/money.h"
#include "core/service.h"
#include "ui/reports/statement_dialog.h"
#include "ui/dialogs/customer_dialog.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/keyed_table.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace zembra {
namespace {

const QStringList COLUMNS = {QStringLiteral("Tarih / Saat"), QStringLiteral("İşlem"),
                             QStringLiteral("Tutar"),        QStringLiteral("Açıklama"),
                             QStringLiteral("Vade"),         QStringLiteral("Bakiye"),
                             QStringLiteral("Kullanıcı"),    QStringLiteral("Kayıt tarihi")};
const QList<int> AMOUNT_COLUMNS = {2, 5};
const QString ALL = QStringLiteral("Tümü");
// The card's own order of the kinds, which differs from KINDS.
const QStringList FILTERS = {ALL, QStringLiteral("Borçlandır"), QStringLiteral("Tahsilat"),
                             QStringLiteral("Alacaklandır"), QStringLiteral("Ödeme")};
const Qt::Key KIND_KEYS[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};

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

// A date column shown as users read it and sorted by its stored text.
Cell date_cell(const QString& stored) {
    return SortValue{display_date(stored), stored};
}

}  // namespace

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
    layout->addWidget(build_filter_bar());
    table_ = keyed_table(COLUMNS);
    table_->setObjectName(QStringLiteral("movement_table"));
    enable_sorting(table_, 0, true);
    connect(table_, &QTableView::doubleClicked, this,
            [this] { guarded(this, [this] { edit_movement(); }); });
    layout->addWidget(table_, 1);
    layout->addWidget(build_footer());

    // The keys belong to this window: they work wherever its focus is, and not once another
    // window (the main window, a dialog opened from here) is active.
    for (int i = 0; i < static_cast<int>(KINDS.size()); ++i) {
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
        totals_[total] = value;
        layout->addWidget(card, balance ? 12 : 11);
    }
    return row;
}

QWidget* CustomerDetail::build_filter_bar() {
    filter_ = combo(FILTERS);
    filter_->setObjectName(QStringLiteral("movement_filter"));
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
    const ledger::Aging groups = s_.customer_aging(customer_id_);
    if (groups.total() == 0) {
        aging_->setText(QStringLiteral("Yaşlandırma: açık borç yok"));
        return;
    }
    QStringList parts;
    for (size_t i = 0; i < groups.open.size(); ++i)
        parts << ledger::AGE_GROUP_CAPTIONS[i] + QStringLiteral(": ") +
                     money(groups.open[i], currency_);
    aging_->setText(QStringLiteral("Yaşlandırma  ·  ") + parts.join(QStringLiteral("  ·  ")));
}

void CustomerDetail::refresh_heading(const Record& customer) {
    title_->setText(customer.text(QStringLiteral("title")));
    const QString phone = customer.text(QStringLiteral("phone"));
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
    movements_.clear();
    QList<TableRow> rows;
    qint64 running = 0;
    for (Record& movement : s_.movements(customer_id_)) {
        const QString kind = movement.text(QStringLiteral("kind"));
        const qint64 amount = movement.integer(QStringLiteral("amount"));
        running += POSITIVE.contains(kind) ? amount : -amount;
        if (shown_kind != ALL && shown_kind != kind) continue;
        const qint64 id = movement.integer(QStringLiteral("id"));
        const QString occurred = movement.text(QStringLiteral("occurred_at"));
        rows.append({id,
                     {SortValue{display_date(occurred), std::pair(occurred, id)}, kind,
                      SortValue{money(amount, currency_), amount},
                      movement.text(QStringLiteral("description")),
                      date_cell(movement.text(QStringLiteral("due_date"))),
                      SortValue{money(running, currency_), running},
                      movement.text(QStringLiteral("username")),
                      date_cell(movement.text(QStringLiteral("created_at")))}});
        movements_.emplace(id, std::move(movement));
    }
    fill_table(table_, rows, AMOUNT_COLUMNS);
}

void CustomerDetail::add_movement(const QString& kind) {
    MovementDialog dialog(this, s_, customer_id_, kind);
    modal::exec(dialog);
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
    if (delete_customer_with_confirmation(this, s_, customer_id_)) accept();
}

void CustomerDetail::edit_movement() {
    const qint64 id = selected(table_).toLongLong();
    const Record& movement = movements_.at(id);
    MovementDialog dialog(this, s_, customer_id_, movement.text(QStringLiteral("kind")),
                          std::nullopt, movement);
    modal::exec(dialog);
    refresh();
}

void CustomerDetail::delete_movement() {
    const qint64 id = selected(table_).toLongLong();
    if (!confirm(this, QStringLiteral("Seçili hareket silinecek ve cari bakiyesi yeniden "
                                      "hesaplanacak. Devam edilsin mi?")))
        return;
    QInputDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("Silme nedeni"));
    prompt.setLabelText(QStringLiteral("Denetim kaydına yazılacak nedeni girin:"));
    prompt.setInputMode(QInputDialog::TextInput);
    if (modal::exec(prompt) != QDialog::Accepted) return;
    s_.delete_movement(id, prompt.textValue());
    refresh();
}

}  // namespace zembra
