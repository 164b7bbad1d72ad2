/*
 * Form for adding or editing a company. Whether a record was passed in decides between the two: it
 * fills the fields and sets id_, which submit() hands to the service. A name that is already taken
 * or a failed save throws before accept(), so the dialog does not close.
 */
#include "ui/dialogs/company_dialog.h"

#include "core/error.h"
#include "core/service.h"
#include "core/text.h"
#include "ui/widgets.h"

#include <QCheckBox>

namespace zembra {

CompanyDialog::CompanyDialog(QWidget* parent, Service& service,
                             const std::optional<Record>& company)
    : FormDialog(
          parent,
          company ? QStringLiteral("Firma/defter düzenle") : QStringLiteral("Yeni firma/defter"),
          QStringLiteral("Her firma/defter kendi carilerini, hareketlerini ve raporlarını "
                         "tamamen ayrı tutar."),
          540),
      service_(service) {
    // Stays empty for a new company.
    if (company) id_ = company->integer(QStringLiteral("id"));
    name_ = field(QStringLiteral("Firma/Defter adı *"),
                  line(company ? company->text(QStringLiteral("name")) : QString()));
    name_->setObjectName(QStringLiteral("name"));
    description_ = field(QStringLiteral("Açıklama (opsiyonel)"),
                         line(company ? company->text(QStringLiteral("description")) : QString()));
    description_->setObjectName(QStringLiteral("description"));
    active_ = new QCheckBox(QStringLiteral("Aktif"));
    active_->setChecked(!company || company->integer(QStringLiteral("active")) == 1);
    form()->addRow(active_);
    // The box of the default company is locked, yet submit() still reads its state and saves it
    // unchanged.
    if (company && company->integer(QStringLiteral("is_default")) == 1) {
        active_->setEnabled(false);
        form()->addRow(label(QStringLiteral("Ana firma/defter pasif yapılamaz."),
                             QStringLiteral("subheading")));
    }
    resize(540, 380);
    name_->setFocus();
}

void CompanyDialog::submit() {
    // Names are compared trimmed and folded, so " Merkez" clashes with "Merkez". The company being
    // edited is left out by its id, or saving it under its old name would fail. An empty name is
    // not treated as a duplicate and goes on to save_company.
    const QString name = name_->text().trimmed();
    // Two books of one name could not be told apart in the switcher or the Excel backup.
    for (const Record& other : service_.companies(true))
        if (other.integer(QStringLiteral("id")) != id_.value_or(-1) &&
            fold(other.text(QStringLiteral("name")).trimmed()) == fold(name) && !name.isEmpty())
            throw UserError(QStringLiteral("Bu firma/defter adı zaten kullanılıyor."));
    service_.save_company(name, description_->text().trimmed(), id_, active_->isChecked());
    accept();
}

}  // namespace zembra
