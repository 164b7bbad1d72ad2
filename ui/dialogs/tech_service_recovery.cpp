#include "core/service.h"
#include "ui/dialogs/recovery_code_dialog.h"
#include "ui/dialogs/recovery_reset_dialog.h"
#include "ui/dialogs/tech_service_dialogs.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QLineEdit>

namespace zembra {

void run_tech_service_recovery(QWidget* parent, Service& service) {
    TechServiceConfirmDialog confirmation(parent);
    if (modal::exec(confirmation) != QDialog::Accepted) return;
    const QString username = confirmation.username->text().trimmed();

    // From here the normal recovery code is revoked for good, whatever the user does next;
    // the safety copy comes first so that a failed copy changes nothing, once the name is
    // known to be one that the switch can work for.
    const auto support_code = guarded(parent, [&] {
        service.check_recovery_user(username);
        _pin_recovery_backup(service);
        service.activate_tech_service_recovery(username);
        return service.create_tech_service_challenge(username);
    });
    if (!support_code) return;

    TechServiceChallengeDialog challenge(parent, service, username, *support_code);
    if (modal::exec(challenge) != QDialog::Accepted || !challenge.new_recovery_code) return;
    info(parent, QStringLiteral("PIN'iniz başarıyla sıfırlandı.\n\nÖnceki kurtarma kodunuz "
                                "geçersizdir.\nGüvenli bir yerde saklamak üzere yeni bir "
                                "kurtarma kodunuz oluşturuldu."));
    RecoveryCodeDialog shown(parent, *challenge.new_recovery_code,
                             QStringLiteral("PIN'iniz sıfırlandı. Önceki kurtarma kodunuz "
                                            "geçersizdir.\nYeni kurtarma kodunuzu güvenli bir "
                                            "yerde saklayın."));
    modal::exec(shown);
}

}  // namespace zembra
