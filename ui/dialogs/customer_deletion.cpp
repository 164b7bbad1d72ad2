// The one flow that deletes a customer, shared by the customers page and the customer card.
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/error.h"
#include "core/money.h"
#include "core/service.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/long_work.h"
#include "ui/widgets.h"

namespace zembra {
namespace {

QString confirmation_text(const DeletePreview& preview, const QString& currency) {
    const QString balance = money(preview.balance, currency);
    QString text = QStringLiteral("Bu cariyi silmek üzeresiniz.\n\n");
    text += QStringLiteral("Cari: %1\n").arg(preview.customer.text(QStringLiteral("title")));
    text += QStringLiteral("Bağlı hareket: %1\n").arg(preview.movements);
    text += QStringLiteral("Hatırlatma: %1\n").arg(preview.reminders);
    text += QStringLiteral("Tahsilat takip kaydı: %1\n").arg(preview.tracking);
    text += QStringLiteral("Güncel bakiye: %1\n\n").arg(balance);
    if (preview.balance != 0)
        text += QStringLiteral("UYARI: Bu carinin %1 açık bakiyesi bulunuyor.\n\n").arg(balance);
    text += QStringLiteral(
        "Cari ve bağlı tüm kayıtlar kalıcı olarak silinecektir.\n"
        "Bu işlem geri alınamaz.\n\n"
        "Devam etmek istiyor musunuz?");
    return text;
}

}  // namespace

// A safety copy that cannot be written stops the deletion: its failure reaches the caller's
// `guarded`, which shows why, and the customer stays. A copy that could only go to the local
// fallback folder lets the deletion go ahead, and the user is told where the copy is.
bool delete_customer_with_confirmation(QWidget* parent, Service& service, qint64 customer_id) {
    const DeletePreview preview = service.customer_delete_preview(customer_id);
    const QString currency = service.settings().value(QStringLiteral("currency"));
    if (!confirm(parent, confirmation_text(preview, currency))) return false;
    Backups backups(service);
    try {
        with_progress(parent, QStringLiteral("Güvenlik yedeği alınıyor…"),
                      [&] { safety_backup(backups, PRE_DELETE_PREFIX); });
    } catch (const std::exception& failure) {
        throw UserError(QStringLiteral("Güvenlik yedeği alınamadığı için cari silinmedi.\n") +
                        failure_message(failure));
    }
    service.delete_customer(customer_id);
    if (!backups.last_warning().isEmpty())
        warn(parent, QStringLiteral("Yerel güvenlik yedeği alındı"), backups.last_warning());
    return true;
}

}  // namespace zembra
