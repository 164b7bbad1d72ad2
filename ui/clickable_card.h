#pragma once

#include <QFrame>

namespace zembra {

// A card that acts as a button: a left click released inside it, or Return, Enter or Space
// while it has focus, emits `clicked`.
class ClickableCard : public QFrame {
    Q_OBJECT
  public:
    explicit ClickableCard(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zembra
