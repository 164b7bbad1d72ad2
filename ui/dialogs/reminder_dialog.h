#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTextEdit;

namespace zembra {

class MoneyEdit;
class Service;

// The reminder form: a new reminder (optionally for a given customer) or an edit of one.
class ReminderDialog : public FormDialog {
    Q_OBJECT
  public:
    // The notify-time presets; each but the last sets the notify time that many days before the
    // meeting, at the same clock time.
    static inline const QStringList PRESETS = {
        QStringLiteral("Aynı gün"), QStringLiteral("1 gün önce"), QStringLiteral("3 gün önce"),
        QStringLiteral("1 hafta önce"), QStringLiteral("Özel tarih/saat")};

    ReminderDialog(QWidget* parent, Service& service,
                   std::optional<qint64> customer_id = std::nullopt,
                   std::optional<Record> reminder = std::nullopt);

    QComboBox* customer = nullptr;
    QLineEdit* title = nullptr;
    MoneyEdit* amount = nullptr;
    QCheckBox* is_collection = nullptr;
    QTextEdit* description = nullptr;
    QDateTimeEdit* event_at = nullptr;
    QComboBox* priority = nullptr;
    QComboBox* preset = nullptr;
    QDateTimeEdit* notify_at = nullptr;

  protected:
    void submit() override;

  private:
    void fill_customers(std::optional<qint64> chosen);
    // Editable only for a custom time; otherwise follows the meeting time.
    void recalculate();

    Service& s_;
    std::optional<qint64> customer_id_;
    std::optional<Record> reminder_;
};

}  // namespace zembra
