#pragma once

#include <QFrame>

#include <functional>

namespace zembra {

// A group of widgets that acts as one link without looking like a button. It reacts on the
// press of the left button, where ClickableCard reacts on release.
class ClickableBrandArea : public QFrame {
    Q_OBJECT
  public:
    explicit ClickableBrandArea(std::function<void()> callback, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::function<void()> callback_;
};

}  // namespace zembra
