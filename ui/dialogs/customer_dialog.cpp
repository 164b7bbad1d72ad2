/*
 * Shows one customer's card as a form and writes it back through the service. The constructor
 * loads the record when an id is given and fills the editors from it by column name; submit()
 * reads them back under the same names and hands them to save_customer(). `cid` carries the id
 * both ways: empty or the edited customer's before saving, the saved customer's afterwards. The
 * title is the one field rewritten while the user types.
 */
#include "ui/dialogs/customer_dialog.h"

#include "core/money.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace zembra {
namespace {

// The one-line fields after the title, in form order.
const std::vector<std::pair<QString, QString>> LINE_FIELDS = {
    {QStringLiteral("contact"), QStringLiteral("Yetkili kişi")},
    {QStringLiteral("phone"), QStringLiteral("Telefon")},
    {QStringLiteral("phone2"), QStringLiteral("İkinci telefon")},
    {QStringLiteral("email"), QStringLiteral("E-posta")},
    {QStringLiteral("address"), QStringLiteral("Adres")},
    {QStringLiteral("city"), QStringLiteral("İl")},
    {QStringLiteral("district"), QStringLiteral("İlçe")},
    {QStringLiteral("tax_office"), QStringLiteral("Vergi dairesi")},
    {QStringLiteral("tax_number"), QStringLiteral("Vergi numarası")}};

QCheckBox* check_box(const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

}  // namespace

CustomerDialog::CustomerDialog(QWidget* parent, Service& service, std::optional<qint64> customer_id)
    : FormDialog(
          parent,
          customer_id ? QStringLiteral("Cari kartını düzenle") : QStringLiteral("Yeni cari hesabı"),
          QStringLiteral("Yalnızca ünvan zorunludur. Diğer alanları boş "
                         "bırakabilirsiniz."),
          670),
      cid(customer_id),
      s_(service) {
    // An empty `customer` stands for a new card: value() then yields empty strings, the limit
    // starts at 0, the blacklist box is clear and the active box is ticked.
    const std::optional<Record> customer =
        customer_id ? std::optional(s_.customer(*customer_id)) : std::nullopt;
    const auto value = [&](const QString& column) {
        return customer ? customer->text(column) : QString();
    };

    field(QStringLiteral("Cari kodu"),
          label(customer ? value(QStringLiteral("code"))
                         : QStringLiteral("Kaydedildiğinde otomatik oluşturulur")));
    title_ = field(QStringLiteral("Ünvan / Ad Soyad *"), line(value(QStringLiteral("title"))));
    title_->setObjectName(QStringLiteral("title"));
    // Only what the user types is upper-cased; a title loaded from the file stays as stored.
    connect(title_, &QLineEdit::textEdited, this, [this] { upper_case_title(); });
    for (const auto& [name, caption] : LINE_FIELDS) {
        QLineEdit* edit = field(caption, line(value(name)));
        edit->setObjectName(name);
        // The pair ties the editor to its column, so a row added to LINE_FIELDS is loaded here and
        // collected by submit() without further code.
        lines_.emplace_back(name, edit);
    }
    limit_ = field(
        QStringLiteral("Borç limiti (0 = sınırsız)"),
        money_line(edit_money(customer ? customer->integer(QStringLiteral("credit_limit")) : 0)));
    limit_->setObjectName(QStringLiteral("credit_limit"));
    note_ = field(QStringLiteral("Özel not"), new QPlainTextEdit(value(QStringLiteral("note"))));
    note_->setObjectName(QStringLiteral("note"));
    note_->setMaximumHeight(85);
    note_->setTabChangesFocus(true);
    blacklisted_ = field(
        QString(), check_box(QStringLiteral("Kara listede"),
                             customer && customer->integer(QStringLiteral("blacklisted")) != 0));
    active_ =
        field(QString(), check_box(QStringLiteral("Aktif cari"),
                                   !customer || customer->integer(QStringLiteral("active")) != 0));
    if (customer)
        field(QStringLiteral("Oluşturma tarihi"),
              label(display_date(customer->text(QStringLiteral("created_at")))));
    title_->setFocus();
}

// Upper-cased by the application's locale (Turkish: i becomes İ, ı becomes I), with the caret
// where the user left it.
void CustomerDialog::upper_case_title() {
    const QString typed = title_->text();
    const QString upper = QLocale().toUpper(typed);
    if (upper == typed) return;
    // setText() sends the caret to the end, hence the saved position: typing i inside AB gives AiB
    // with the caret at 2, and AİB must keep it at 2. Text that is already upper-case has returned
    // above, which spares its undo history.
    const int caret = title_->cursorPosition();
    const QSignalBlocker quiet(title_);
    title_->setText(upper);
    title_->setCursorPosition(caret);
}

// The text lines are trimmed, while the note is kept as typed. The flags go in as qint64 1 or 0,
// which the constructor tests with integer() != 0.
void CustomerDialog::submit() {
    CustomerFields fields;
    fields.insert(QStringLiteral("title"), title_->text().trimmed());
    for (const auto& [name, edit] : lines_) fields.insert(name, edit->text().trimmed());
    fields.insert(QStringLiteral("credit_limit"), cents(limit_->text()));
    fields.insert(QStringLiteral("note"), note_->toPlainText());
    fields.insert(QStringLiteral("blacklisted"), qint64(blacklisted_->isChecked() ? 1 : 0));
    fields.insert(QStringLiteral("active"), qint64(active_->isChecked() ? 1 : 0));
    // An exception here skips accept() and leaves `cid` as it was.
    cid = s_.save_customer(fields, cid);
    accept();
}

}  // namespace zembra
