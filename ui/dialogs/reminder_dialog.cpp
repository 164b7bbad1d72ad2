/*
 * Fills a form from an existing reminder or from defaults, keeps the notify time in step with the
 * meeting time, and saves the result through the service. A preset gives the distance in days
 * between the two times; the last preset cuts the link and lets the user type the notify time. The
 * signals are connected after the fields hold their first values, so filling the form does not
 * trigger a recalculation.
 */
#include "ui/dialogs/reminder_dialog.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/money.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QTextEdit>

#include <array>

namespace zembra {
namespace {

// Matched by index with the first four entries of PRESETS. The fifth, the custom time, has no
// number here, and recalculate() recognises it by that; a new preset must go into both lists at
// the same place, before the custom one.
constexpr std::array<int, 4> PRESET_DAYS = {0, 1, 3, 7};

QString heading(const std::optional<Record>& reminder) {
    return reminder ? QStringLiteral("Hatırlatmayı düzenle") : QStringLiteral("Yeni hatırlatma");
}

// The fallback serves new reminders only; an edited one shows its column even when that is empty.
QString text_of(const std::optional<Record>& reminder, const QString& column,
                const QString& fallback = {}) {
    return reminder ? reminder->text(column) : fallback;
}

}  // namespace

// The heading reads the parameter before it is moved from, since the base class is initialised
// ahead of the members. The body must use reminder_ instead.
ReminderDialog::ReminderDialog(QWidget* parent, Service& service, std::optional<qint64> customer_id,
                               std::optional<Record> reminder)
    : FormDialog(parent, heading(reminder),
                 QStringLiteral("Hatırlatmalar uygulama kapansa da saklanır."), 650),
      s_(service),
      customer_id_(customer_id),
      reminder_(std::move(reminder)) {
    // Read once so that both times of a new reminder start from the same moment.
    const QString current = now();
    customer = field(QStringLiteral("Cari"), new QComboBox);
    // When editing, the record's own customer wins and the customer_id argument is not used.
    fill_customers(reminder_ ? reminder_->optional_integer(QStringLiteral("customer_id"))
                             : customer_id_);
    title = field(QStringLiteral("Başlık *"), line(text_of(reminder_, QStringLiteral("title"))));
    // A null amount gives an empty field, which keeps "no amount" distinct from an amount of zero.
    const bool has_amount = reminder_ && !reminder_->is_null(QStringLiteral("expected_amount"));
    amount = field(
        QStringLiteral("Tutar / Beklenen ödeme"),
        money_line(has_amount ? edit_money(reminder_->integer(QStringLiteral("expected_amount")))
                              : QString()));
    amount->setPlaceholderText(QStringLiteral("Boş bırakılırsa açık cari bakiyesi kullanılır"));
    form()->addRow(
        label(QStringLiteral("Bu tutar ödeme sözüdür; finansal hareket veya tahsilat oluşturmaz."),
              QStringLiteral("subheading")));
    is_collection =
        new QCheckBox(QStringLiteral("Tahsilat Takip Merkezi'nde göster (ödeme/tahsilat amaçlı)"));
    is_collection->setChecked(reminder_ && reminder_->integer(QStringLiteral("is_collection")));
    form()->addRow(is_collection);
    description = new QTextEdit;
    description->setAcceptRichText(false);
    description->setPlainText(text_of(reminder_, QStringLiteral("description")));
    description->setMaximumHeight(85);
    field(QStringLiteral("Açıklama"), description);
    event_at = field(QStringLiteral("Görüşme / işlem zamanı"),
                     datetime_edit(text_of(reminder_, QStringLiteral("event_at"), current)));
    priority =
        field(QStringLiteral("Öncelik"),
              combo({QStringLiteral("Düşük"), QStringLiteral("Normal"), QStringLiteral("Yüksek")},
                    text_of(reminder_, QStringLiteral("priority"), QStringLiteral("Normal"))));
    // An edit opens on the custom entry, because the preset itself is not among the values saved.
    // Any other entry would make the recalculate() below overwrite the stored notify time.
    preset = field(QStringLiteral("Hatırlatma zamanı"),
                   combo(PRESETS, reminder_ ? PRESETS.back() : PRESETS.front()));
    notify_at = field(QStringLiteral("Bildirim tarihi / saati"),
                      datetime_edit(text_of(reminder_, QStringLiteral("notify_at"), current)));

    // Needs preset, event_at and notify_at to exist already; it also sets the initial read-only
    // state of the notify field.
    recalculate();
    connect(preset, &QComboBox::currentIndexChanged, this, [this] { recalculate(); });
    connect(event_at, &QDateTimeEdit::dateTimeChanged, this, [this] { recalculate(); });
}

// Each customer as "title · code", in the service's order; the chosen one, else the first.
void ReminderDialog::fill_customers(std::optional<qint64> chosen) {
    for (const Record& row : s_.customers())
        customer->addItem(row.text(QStringLiteral("title")) + QStringLiteral(" · ") +
                              row.text(QStringLiteral("code")),
                          row[QStringLiteral("id")]);
    if (!chosen) return;
    const int index = customer->findData(QVariant(*chosen));
    if (index >= 0) customer->setCurrentIndex(index);
}

// With "1 hafta önce" the index is 3 and the distance 7 days, so a meeting on 15 March at 14:30
// gives 8 March at 14:30. Index 4 equals the size of PRESET_DAYS and counts as custom, as does -1
// for no selection; the notify time then keeps its last value as a starting point.
void ReminderDialog::recalculate() {
    const int index = preset->currentIndex();
    const bool custom = index < 0 || index >= int(PRESET_DAYS.size());
    notify_at->setReadOnly(!custom);
    if (!custom) notify_at->setDateTime(event_at->dateTime().addDays(-PRESET_DAYS[size_t(index)]));
}

void ReminderDialog::submit() {
    if (customer->count() == 0 || customer->currentIndex() < 0)
        throw UserError(QStringLiteral("Önce bir cari oluşturun."));
    const QString typed = amount->text().trimmed();
    // A blank field is passed on as no amount, not as zero, and cents() never sees an empty
    // string.
    const std::optional<qint64> expected =
        typed.isEmpty() ? std::nullopt : std::optional<qint64>(cents(typed));
    s_.save_reminder(customer->currentData().toLongLong(), title->text(),
                     description->toPlainText(), iso(event_at), iso(notify_at),
                     priority->currentText(),
                     reminder_ ? reminder_->optional_integer(QStringLiteral("id")) : std::nullopt,
                     expected, is_collection->isChecked());
    accept();
}

}  // namespace zembra
