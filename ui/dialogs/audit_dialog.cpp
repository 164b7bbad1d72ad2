/*
 * Lists audit rows in a table and shows the current row's detail in full beneath it. The rows are
 * read once, in the constructor, so entries written later appear when the dialog is opened again.
 * The raw detail travels as the row's key and is read back from the first cell's Qt::UserRole,
 * both for copying and for the text below.
 */
#include "ui/dialogs/audit_dialog.h"

#include "core/database.h"
#include "ui/dialogs/audit_detail.h"
#include "ui/widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zembra {

AuditDialog::AuditDialog(QWidget* parent, Database& db) : QDialog(parent) {
    // The 1000 is typed into the title, so change it together with MAX_ROWS.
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
    // The stored detail exactly as written, for the technical service.
    auto* copy = button(QStringLiteral("Teknik ayrıntıyı kopyala"), [this] {
        // currentRow() is -1 while no row is chosen; the clipboard is then left as it was.
        const QTableWidgetItem* item =
            rows_->currentRow() >= 0 ? rows_->item(rows_->currentRow(), 0) : nullptr;
        if (item) QGuiApplication::clipboard()->setText(item->data(Qt::UserRole).toString());
    });
    copy->setObjectName(QStringLiteral("audit_copy"));
    buttons->addWidget(copy);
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
        const QString action = row.text(QStringLiteral("action"));
        const QString detail = row.text(QStringLiteral("detail"));
        const QVariant entity_id = row[QStringLiteral("entity_id")];
        // The key is the unformatted detail, while the last cell holds its one-line form. The
        // action must stay the third cell, since the handler below reads it back from column 2.
        rows.append({detail,
                     {display_date(row.text(QStringLiteral("at"))),
                      user.isEmpty() ? QStringLiteral("Sistem") : user, action,
                      row.text(QStringLiteral("entity")) + QStringLiteral(" / ") +
                          (entity_id.isNull() ? QString() : entity_id.toString()),
                      audit_detail_line(action, detail)}});
    }
    fill_table(rows_, rows);
    // Connected after the table is filled, so cell changes during filling do not reach the
    // handler. A row of -1 means there is no current cell and clears the text.
    connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* item = row >= 0 ? rows_->item(row, 0) : nullptr;
        detail_->setPlainText(item ? readable_audit_detail(rows_->item(row, 2)->text(),
                                                           item->data(Qt::UserRole).toString())
                                   : QString());
    });
}

}  // namespace zembra
