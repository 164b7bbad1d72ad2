#pragma once

#include "core/aging.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zembra {

// The company's open amounts by lateness above the collection list: one button per dated
// group chooses that group as a filter of the list, a second click on it or "Tümü" clears
// the choice. The undated group only informs, since the list holds dated debts alone.
class AgingStrip : public QWidget {
    Q_OBJECT
  public:
    explicit AgingStrip(QWidget* parent = nullptr);

    void show_totals(const ledger::Aging& totals, const std::function<QString(qint64)>& format);
    std::optional<ledger::AgeGroup> chosen() const { return chosen_; }
    QPushButton* group_button(ledger::AgeGroup group) const;
    QPushButton* all_button() const { return all_; }

  signals:
    void choice_changed();

  private:
    void choose(std::optional<ledger::AgeGroup> group);

    static constexpr size_t DATED = ledger::AGE_GROUP_COUNT - 1;
    std::array<QPushButton*, DATED> groups_{};
    QPushButton* all_ = nullptr;
    QLabel* undated_ = nullptr;
    std::optional<ledger::AgeGroup> chosen_;
};

// Whether a collection item falls in the chosen group: payment plans are no ledger debt and
// fall in none.
bool in_age_group(qint64 item_id, qint64 days_past_due, std::optional<ledger::AgeGroup> group);

}  // namespace zembra
