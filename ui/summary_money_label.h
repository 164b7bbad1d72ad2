#pragma once

#include <QLabel>

namespace zembra {

// An amount on the customer card that shrinks its font in half points (down to 8 pt) rather
// than widen its dialog; the emphasized one is the balance.
class SummaryMoneyLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SummaryMoneyLabel(bool emphasized = false, QWidget* parent = nullptr);
    void setText(const QString& text);
    // The font size last applied, in points.
    qreal fitted_size() const { return applied_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();

    bool emphasized_;
    qreal applied_ = 0;
};

}  // namespace zembra
