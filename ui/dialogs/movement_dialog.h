#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <QString>

#include <optional>

namespace zembra {

class Service;

// The movement form: a new movement of a customer, or an edit of a handed-in one.
class MovementDialog : public FormDialog {
    Q_OBJECT
  public:
    MovementDialog(QWidget* parent, Service& service, qint64 customer_id,
                   const QString& kind = QStringLiteral("Borçlandır"),
                   std::optional<qint64> suggested_amount = std::nullopt,
                   std::optional<Record> movement = std::nullopt);

    // What was saved, valid once the dialog was accepted.
    QString saved_kind() const { return saved_kind_; }
    qint64 saved_amount() const { return saved_amount_; }

  protected:
    void submit() override;

  private:
    Service& s_;
    qint64 customer_id_;
    std::optional<Record> movement_;
    QString saved_kind_;
    qint64 saved_amount_ = 0;
};

}  // namespace zembra
