/*
 * Enters a new movement on a customer's account or edits a stored one. build_rows() fills the form
 * from the movement or from defaults, and update_due_date() keeps the due-date widgets in step
 * with the chosen kind. An event filter turns Tab, and Return outside the buttons, into steps
 * along a fixed chain of fields. submit() asks for consent when a debit meets a blacklisted
 * customer or passes the credit limit, then saves and remembers what was saved.
 */
#include "ui/dialogs/movement_dialog.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace zembra {
namespace {

const QString CONSENT_QUESTION = QStringLiteral(
    "Cari kara listede veya borç limiti aşılıyor. Bu borçlandırmayı kaydetmek istiyor musunuz?");

// Gives an amount its effect on the balance: 5000 stays 5000 for a kind in POSITIVE and becomes
// -5000 for one outside it.
qint64 signed_amount(const QString& kind, qint64 amount) {
    return POSITIVE.contains(kind) ? amount : -amount;
}

}  // namespace

// The base class is built first, so the test of `movement` for the title comes before the move
// into movement_. From there on only movement_ may be read.
MovementDialog::MovementDialog(QWidget* parent, Service& service, qint64 customer_id,
                               const QString& kind, std::optional<qint64> suggested_amount,
                               std::optional<Record> movement)
    : FormDialog(
          parent,
          movement ? QStringLiteral("Hareketi düzenle") : QStringLiteral("Yeni hesap hareketi"),
          service.customer(customer_id).text(QStringLiteral("title")), 620),
      s_(service),
      customer_id_(customer_id),
      movement_(std::move(movement)) {
    build_rows(kind, suggested_amount);
    // The cancel button is found by its caption, so this text has to match the one on the form.
    // The null checks below let the chain do without it.
    for (QPushButton* candidate : findChildren<QPushButton*>())
        if (candidate->text() == u"Vazgeç") cancel_ = candidate;
    // description_ is left out on purpose: Return has to start a new line there, and its Tab is
    // already handled by setTabChangesFocus().
    for (QWidget* chained : std::initializer_list<QWidget*>{amount_, occurred_, has_due_, due_,
                                                            save_button(), cancel_})
        if (chained) chained->installEventFilter(this);
    // This order also serves Shift+Tab, which arrives as Key_Backtab and is not taken by the event
    // filter, and Tab out of the description.
    setTabOrder(kind_, amount_);
    setTabOrder(amount_, occurred_);
    setTabOrder(occurred_, description_);
    setTabOrder(description_, has_due_);
    setTabOrder(has_due_, due_);
    setTabOrder(due_, save_button());
    if (cancel_) setTabOrder(save_button(), cancel_);
    connect(kind_, &QComboBox::currentTextChanged, this, [this] { update_due_date(); });
    connect(has_due_, &QCheckBox::toggled, this, [this] { update_due_date(); });
    update_due_date();
    amount_->setFocus();
}

void MovementDialog::build_rows(const QString& kind, std::optional<qint64> suggested_amount) {
    // A new movement and a null column both give nullopt, so each caller's value_or() supplies the
    // default for either case.
    const auto stored = [&](const QString& column) -> std::optional<QString> {
        if (!movement_ || movement_->is_null(column)) return std::nullopt;
        return movement_->text(column);
    };
    kind_ = field(QStringLiteral("İşlem türü"),
                  combo(KINDS, movement_ ? movement_->text(QStringLiteral("kind")) : kind));
    kind_->setObjectName(QStringLiteral("kind"));
    // The suggested amount counts for a new movement only; an edited one keeps its stored amount.
    const qint64 amount =
        movement_ ? movement_->integer(QStringLiteral("amount")) : suggested_amount.value_or(0);
    amount_ = field(QStringLiteral("Tutar"), money_line(edit_money(amount)));
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setPlaceholderText(QStringLiteral("12.500,50"));
    occurred_ = field(QStringLiteral("Tarih ve saat"),
                      datetime_edit(stored(QStringLiteral("occurred_at")).value_or(now())));
    occurred_->setObjectName(QStringLiteral("occurred_at"));
    description_ =
        field(QStringLiteral("Açıklama"),
              new QPlainTextEdit(stored(QStringLiteral("description")).value_or(QString())));
    description_->setObjectName(QStringLiteral("description"));
    description_->setMaximumHeight(95);
    description_->setTabChangesFocus(true);
    const std::optional<QString> due = stored(QStringLiteral("due_date"));
    has_due_ = field(QString(), new QCheckBox(QStringLiteral("Tahsilat vadesi belirle")));
    has_due_->setObjectName(QStringLiteral("has_due"));
    // A null and an empty due date both mean that none is set. The editor then starts at today,
    // the first ten characters of now().
    has_due_->setChecked(due && !due->isEmpty());
    due_ = field(QStringLiteral("Vade tarihi"), date_edit(due.value_or(now().left(10))));
    due_->setObjectName(QStringLiteral("due_date"));
    // The explanation keeps its own height, so that its caption stays level with it when the
    // form has room to spare.
    QLabel* explanation =
        field(QStringLiteral("Hesaplama"),
              label(QStringLiteral("Borçlandır / Ödeme bakiyeyi artırır. Alacaklandır / "
                                   "Tahsilat azaltır. Tahsilatlar en eski borçtan başlayarak "
                                   "(FIFO) mahsup edilir."),
                    QStringLiteral("subheading")));
    explanation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    if (movement_) {
        // The record may have been read without the user name, so the column is checked before it
        // is used.
        const QString user = movement_->contains(QStringLiteral("username"))
                                 ? movement_->text(QStringLiteral("username"))
                                 : QString();
        QLabel* recorded =
            field(QStringLiteral("İşlem bilgisi"),
                  label(QStringLiteral("Kullanıcı: %1\nKayıt: %2")
                            .arg(user, display_date(stored(QStringLiteral("created_at"))))));
        recorded->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
}

// A due date belongs to a sale on account only.
void MovementDialog::update_due_date() {
    // Disabling leaves the tick and the date in place, so switching to another kind and back loses
    // nothing. For that reason submit() checks the kind again.
    const bool debit = kind_->currentText() == KINDS[0];
    has_due_->setEnabled(debit);
    due_->setEnabled(debit && has_due_->isChecked());
}

// Sets the focus after the base handler, so that typing starts in the amount rather than in the
// kind, which comes first on the form.
void MovementDialog::showEvent(QShowEvent* event) {
    FormDialog::showEvent(event);
    amount_->setFocus();
}

// Returns null where the usual key handling should apply. An unticked has_due_ leads past the
// disabled due date to the save button, and the cancel button closes the circle back to the
// amount.
QWidget* MovementDialog::next_in_chain(QObject* from) const {
    if (from == amount_) return occurred_;
    if (from == occurred_) return description_;
    if (from == has_due_)
        return has_due_->isChecked() ? static_cast<QWidget*>(due_) : save_button();
    if (from == due_) return save_button();
    if (from == save_button()) return cancel_;
    if (from == cancel_) return amount_;
    return nullptr;
}

bool MovementDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return FormDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool on_button = watched == save_button() || watched == cancel_;
    // Return on a button has to keep pressing it, so there only Tab moves. Elsewhere Return goes
    // on to the next field, and the `true` below keeps it from reaching the dialog's default
    // button.
    const bool moves =
        key->key() == Qt::Key_Tab ||
        (!on_button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter));
    QWidget* next = moves ? next_in_chain(watched) : nullptr;
    if (!next) return FormDialog::eventFilter(watched, event);
    // The Tab reason makes a line edit select its whole text, so typing replaces the old value.
    next->setFocus(Qt::TabFocusReason);
    return true;
}

// Expects the amount of a debit, which is added to the balance as it stands. The old effect of an
// edited movement is taken out first: with limit 100000, balance 90000 and a debit changed from
// 20000 to 25000, the result is 95000 and no question is asked. A limit of 0 means none, and
// reaching the limit exactly is allowed.
bool MovementDialog::needs_consent(qint64 amount) {
    const Record customer = s_.customer(customer_id_);
    const qint64 old_signed = movement_
                                  ? signed_amount(movement_->text(QStringLiteral("kind")),
                                                  movement_->integer(QStringLiteral("amount")))
                                  : 0;
    const qint64 limit = customer.integer(QStringLiteral("credit_limit"));
    const bool exceeded = limit != 0 && s_.balance(customer_id_) - old_signed + amount > limit;
    return customer.integer(QStringLiteral("blacklisted")) != 0 || exceeded;
}

void MovementDialog::submit() {
    const qint64 amount = cents(amount_->text());
    const QString kind = kind_->currentText();
    bool allow_limit = false;
    // Declining returns before anything is saved and leaves the form open. allow_limit becomes
    // true only after a yes, so the service is told of the consent explicitly.
    if (kind == KINDS[0] && needs_consent(amount)) {
        if (!confirm(this, CONSENT_QUESTION)) return;
        allow_limit = true;
    }
    const bool dated = kind == KINDS[0] && has_due_->isChecked();
    // The id of an edited movement goes along; for a new one it is nullopt. The saved_ fields are
    // set only once this call has returned, so a failed save leaves them alone.
    s_.save_movement(customer_id_, kind, amount, iso(occurred_), description_->toPlainText(),
                     dated ? std::optional(iso(due_)) : std::nullopt,
                     movement_ ? movement_->optional_integer(QStringLiteral("id")) : std::nullopt,
                     allow_limit);
    saved_kind_ = kind;
    saved_amount_ = amount;
    accept();
}

}  // namespace zembra
