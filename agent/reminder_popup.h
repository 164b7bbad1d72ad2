#pragma once

// The agent's own notice: a small card in the bottom-right corner of the screen, above the
// taskbar, that stays until the user answers it.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zembra::agent {

inline constexpr int POPUP_MARGIN = 16;
inline constexpr int POPUP_WIDTH = 340;
inline constexpr int POPUP_BOTTOM_CLEARANCE = 210;

struct PopupContent {
    bool missed = false;
    QString customer_title;
    // The reminder's title, or the count of several.
    QString title;
    std::optional<qint64> amount;
    QString notify_at;
};

class ReminderPopup : public QWidget {
    Q_OBJECT
  public:
    ReminderPopup(const PopupContent& content, std::function<void()> on_show,
                  std::function<void()> on_snooze);

    // Shows the pop-up and, once its layout is known, places it in the corner and raises it.
    void show_bottom_right();

  private:
    void place();
};

}  // namespace zembra::agent
