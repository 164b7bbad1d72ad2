#pragma once

#include "core/record.h"
#include "ui/form_dialog.h"

#include <optional>

namespace zembra {

class Service;

// The reminder form: a new reminder (optionally for a given customer) or an edit of one.
class ReminderDialog : public FormDialog {
    Q_OBJECT
  public:
    ReminderDialog(QWidget* parent, Service& service,
                   std::optional<qint64> customer_id = std::nullopt,
                   std::optional<Record> reminder = std::nullopt);

  protected:
    void submit() override;

  private:
    Service& s_;
    std::optional<qint64> customer_id_;
    std::optional<Record> reminder_;
};

}  // namespace zembra
