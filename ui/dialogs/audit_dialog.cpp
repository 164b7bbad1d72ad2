#include "ui/dialogs/audit_dialog.h"

#include "core/database.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zembra {

AuditDialog::AuditDialog(QWidget* parent, Database& db) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Denetim kayıtları • Son 1000 işlem"));
    resize(1080, 620);
    auto* layout = new QVBoxLayout(this);
    rows_ = table({QStringLiteral("Tarih"), QStringLiteral("Kullanıcı"), QStringLiteral("İşlem"),
                   QStringLiteral("Tablo / Kayıt"), QStringLiteral("Ayrıntı")});
    rows_->setObjectName(QStringLiteral("audit_rows"));
    layout->addWidget(rows_, 1);
    detail_ = new QPlainTextEdit;
    detail_->setObjectName(QStringLiteral("audit_detail"));
    detail_->setReadOnly(true);
    detail_->setMaximumHeight(150);
    layout->addWidget(detail_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("Kapat"), [this] { accept(); }));
    layout->addLayout(buttons);

    // A row whose user was removed, or that was written before anybody signed in, is the
    // system's own.
    const Records audit =
        db.rows(QStringLiteral("SELECT a.at, u.username, a.action, a.entity, a.entity_id, a.detail "
                               "FROM audit a LEFT JOIN users u ON u.id = a.user_id "
                               "ORDER BY a.id DESC LIMIT ?"),
                {MAX_ROWS});
    QList<TableRow> rows;
    rows.reserve(audit.size());
    for (const Record& row : audit) {
        const QString user = row.text(QStringLiteral("username"));
        const QVariant entity_id = row[QStringLiteral("entity_id")];
        rows.append(
            {row.text(QStringLiteral("detail")),
             {display_date(row.text(QStringLiteral("at"))),
              user.isEmpty() ? QStringLiteral("Sistem") : user, row.text(QStringLiteral("action")),
              row.text(QStringLiteral("entity")) + QStringLiteral(" / ") +
                  (entity_id.isNull() ? QString() : entity_id.toString()),
              row.text(QStringLiteral("detail"))}});
    }
    fill_table(rows_, rows);
    connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* item = row >= 0 ? rows_->item(row, 0) : nullptr;
        detail_->setPlainText(item ? item->data(Qt::UserRole).toString() : QString());
    });
}

}  // namespace zembra
