#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QPlainTextEdit;

namespace zembra {

class MoneyEdit;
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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_rows(const QString& kind, std::optional<qint64> suggested_amount);
    void update_due_date();
    // Where Tab (and Enter, off the buttons) leads from a field of the chain; none when the
    // key belongs to the widget itself.
    QWidget* next_in_chain(QObject* from) const;
    // Repeats the service's blacklist and credit-limit test; true when the user has to agree.
    bool needs_consent(qint64 amount);

    Service& s_;
    qint64 customer_id_;
    std::optional<Record> movement_;
    QString saved_kind_;
    qint64 saved_amount_ = 0;

    QComboBox* kind_ = nullptr;
    MoneyEdit* amount_ = nullptr;
    QDateTimeEdit* occurred_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QCheckBox* has_due_ = nullptr;
    QDateEdit* due_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace zembra
