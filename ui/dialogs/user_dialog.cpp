#include "ui/dialogs/user_dialog.h"

#include "core/error.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QCheckBox>

namespace zembra {

UserDialog::UserDialog(QWidget* parent, Service& service, const std::optional<Record>& user)
    : FormDialog(parent, QStringLiteral("Kullanıcı yönetimi"),
                 QStringLiteral("Yeni veya sıfırlanan PIN ilk girişte değiştirilir."), 540),
      service_(service) {
    if (user) id_ = user->integer(QStringLiteral("id"));
    username_ = field(QStringLiteral("Kullanıcı adı"),
                      line(user ? user->text(QStringLiteral("username")) : QString()));
    username_->setObjectName(QStringLiteral("username"));
    pin_ = field(QStringLiteral("Geçici PIN"), pin_line());
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setPlaceholderText(user ? QStringLiteral("Değiştirmemek için boş bırakın")
                                  : QStringLiteral("4 haneli PIN"));
    role_ = field(QStringLiteral("Rol"),
                  combo({QStringLiteral("user"), QStringLiteral("admin")},
                        user ? user->text(QStringLiteral("role")) : QStringLiteral("user")));
    role_->setObjectName(QStringLiteral("role"));
    active_ = new QCheckBox(QStringLiteral("Etkin kullanıcı"));
    active_->setChecked(!user || user->integer(QStringLiteral("active")) == 1);
    form()->addRow(active_);
    field(QStringLiteral("Yetkiler"),
          label(QStringLiteral("user: cari, hareket, tahsilat, hatırlatma ve rapor. admin: "
                               "ayrıca ayarlar, kullanıcılar, yedekleme ve geri yükleme."),
                QStringLiteral("subheading")));
    resize(540, 440);
    username_->setFocus();
}

void UserDialog::submit() {
    const QString name = username_->text().trimmed();
    // Sign-in finds a user by name with ASCII letter case ignored, so two such names would be
    // one account to it.
    const QVariant taken = service_.db().connection().scalar(
        QStringLiteral("SELECT id FROM users WHERE username = ? COLLATE NOCASE AND id <> ?"),
        {name, id_.value_or(-1)});
    if (!name.isEmpty() && !taken.isNull())
        throw UserError(QStringLiteral("Bu kullanıcı adı zaten kullanılıyor."));
    // A temporary PIN forces a change at the next sign-in; on one's own account that would
    // lock the signed-in administrator out of every action until then.
    const auto& me = service_.user();
    if (id_ && me && me->integer(QStringLiteral("id")) == *id_ && !pin_->text().isEmpty())
        throw UserError(QStringLiteral(
            "Kendi PIN'inizi değiştirmek için sayfanın altındaki \"PIN değiştir\" düğmesini "
            "kullanın."));
    service_.save_user(name, pin_->text(), role_->currentText(), id_, active_->isChecked());
    accept();
}

}  // namespace zembra
