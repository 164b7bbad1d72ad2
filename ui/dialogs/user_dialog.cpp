/*
 * Creates a user account or edits one, depending on whether a record is passed in. The constructor
 * turns the record into field values and submit() sends them all to the service in one call, with
 * the id marking which account is meant.
 */
#include "ui/dialogs/user_dialog.h"

#include "core/service.h"
#include "ui/widgets.h"

#include <QCheckBox>

namespace zembra {

UserDialog::UserDialog(QWidget* parent, Service& service, const std::optional<Record>& user)
    : FormDialog(parent, QStringLiteral("Kullanıcı yönetimi"),
                 QStringLiteral("Yeni veya sıfırlanan PIN ilk girişte değiştirilir."), 540),
      service_(service) {
    // Set only for an edit; submit() passes it on in both cases.
    if (user) id_ = user->integer(QStringLiteral("id"));
    username_ = field(QStringLiteral("Kullanıcı adı"),
                      line(user ? user->text(QStringLiteral("username")) : QString()));
    username_->setObjectName(QStringLiteral("username"));
    pin_ = field(QStringLiteral("Geçici PIN"), pin_line());
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setPlaceholderText(user ? QStringLiteral("Değiştirmemek için boş bırakın")
                                  : QStringLiteral("4 haneli PIN"));
    // Shown in Turkish, stored as the roles' fixed values.
    const bool admin = user && user->text(QStringLiteral("role")) == u"admin";
    role_ = field(QStringLiteral("Rol"),
                  combo({QStringLiteral("Kullanıcı"), QStringLiteral("Yönetici")}));
    // The indexes must follow the order of the labels above: 0 is "Kullanıcı", 1 is "Yönetici".
    // The selection below relies on the same order.
    role_->setItemData(0, QStringLiteral("user"));
    role_->setItemData(1, QStringLiteral("admin"));
    role_->setCurrentIndex(admin ? 1 : 0);
    role_->setObjectName(QStringLiteral("role"));
    active_ = new QCheckBox(QStringLiteral("Etkin kullanıcı"));
    // A new account starts ticked; an existing one is ticked only if its column holds 1.
    active_->setChecked(!user || user->integer(QStringLiteral("active")) == 1);
    form()->addRow(active_);
    field(QStringLiteral("Yetkiler"),
          label(QStringLiteral("Kullanıcı: cari, hareket, tahsilat, hatırlatma ve rapor. "
                               "Yönetici: ayrıca ayarlar, kullanıcılar, yedekleme ve geri "
                               "yükleme."),
                QStringLiteral("subheading")));
    resize(540, 440);
    username_->setFocus();
}

void UserDialog::submit() {
    // The service refuses a name already taken and a temporary PIN on one's own account.
    const QString name = username_->text().trimmed();
    // The PIN goes over as typed, blank included, which for an existing account means no change
    // according to the placeholder. The role is sent as the item's stored value, not its label.
    service_.save_user(name, pin_->text(), role_->currentData().toString(), id_,
                       active_->isChecked());
    // Not reached if save_user() throws, so a refused save does not accept the dialog.
    accept();
}

}  // namespace zembra
