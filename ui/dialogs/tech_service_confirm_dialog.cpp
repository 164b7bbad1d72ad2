/*
 * Asks for a user name under a long warning and accepts only when one was entered. The dialog
 * changes no account itself: the caller reads the name after acceptance and then carries out the
 * backup and the switch to technical-service mode.
 */
#include "ui/dialogs/code_widgets.h"
#include "ui/dialogs/tech_service_dialogs.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

// A namespace-level const is private to its source file by default; the extern declaration in the
// included header is what makes this one visible elsewhere. The paragraphs are joined by blank
// lines.
const QString TECH_SERVICE_WARNING =
    QStringList{
        QStringLiteral("TEKNİK SERVİS PIN KURTARMA"),
        QStringLiteral("Bu işlemi yalnızca PIN'inizi ve normal kurtarma kodunuzu kaybettiyseniz "
                       "kullanın."),
        QStringLiteral("Teknik servis kurtarma modunu etkinleştirdiğinizde mevcut normal kurtarma "
                       "kodunuz KALICI OLARAK GEÇERSİZ hale gelecektir."),
        QStringLiteral("Bu işlem geri alınamaz."),
        QStringLiteral("PIN'inizi daha sonra hatırlarsanız mevcut PIN'inizle normal şekilde giriş "
                       "yapmaya devam edebilirsiniz."),
        QStringLiteral("Teknik servis PIN kurtarma hizmeti ücretlidir."),
        QStringLiteral("Devam etmek istiyor musunuz?")}
        .join(QStringLiteral("\n\n"));

TechServiceConfirmDialog::TechServiceConfirmDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Teknik Servis PIN Kurtarma"));
    resize(600, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 22);
    layout->addWidget(label(QStringLiteral("Kullanıcı adınız")));
    username = line();
    username->setObjectName(QStringLiteral("username"));
    layout->addWidget(username);
    layout->addWidget(label(TECH_SERVICE_WARNING));
    error_ = _error_label();
    layout->addWidget(error_);
    layout->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(QStringLiteral("Vazgeç"), [this] { reject(); }));
    row->addWidget(button(
        QStringLiteral("Teknik Servis Kurtarmayı Etkinleştir"), [this] { activate(); }, false,
        true));
    layout->addLayout(row);
}

// A name of spaces alone counts as empty. Trimming serves the test only and the field keeps what
// was typed, so the caller has to trim again when it reads the name.
void TechServiceConfirmDialog::activate() {
    if (username->text().trimmed().isEmpty()) {
        error_->setText(QStringLiteral("Kullanıcı adı gereklidir."));
        return;
    }
    accept();
}

}  // namespace zembra
