#pragma once

#include "core/quick_search.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QTableView;

namespace zembra {

class Service;

// The quick search over the customers of the active company: typing narrows the list at once,
// the arrow keys move the choice while the focus stays in the text, Enter picks the chosen
// customer and Escape closes without a choice.
class QuickSearch : public QDialog {
    Q_OBJECT
  public:
    // Lines shown at most; the count line says when more were found.
    static constexpr int LIMIT = 50;

    QuickSearch(QWidget* parent, Service& service);

    // The customer picked with Enter or a double click; absent until then.
    std::optional<qint64> chosen() const { return chosen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void search();
    void choose();

    // The cards as they were when the search opened; nothing writes customers while it is
    // open, since it is modal.
    CustomerIndex index_;
    QLineEdit* text_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* count_ = nullptr;
    std::optional<qint64> chosen_;
};

}  // namespace zembra
