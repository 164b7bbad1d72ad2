#pragma once

#include <QLineEdit>
#include <QValidator>

#include <concepts>
#include <deque>
#include <vector>

class QMenu;

namespace zembra {

// Keeps a money field inside the amount grammar and groups its thousands as the user types.
class TurkishMoneyValidator : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The entry field for amounts that are not negative. Grouping dots are presentation only:
// they cannot be typed and deleting beside one deletes its neighbouring digit too. The field
// keeps its own undo history because the line edit drops its history every time the
// validator rewrites the text, which happens on almost every keystroke.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit MoneyEdit(const QString& text = {}, QWidget* parent = nullptr);

    // Formats and shows `text`; what was set this way can never be undone.
    void setText(const QString& text);
    template <typename T>
    requires(!std::convertible_to<T, QString>) void setText(const T&) {
        static_assert(!sizeof(T), "Para alanına Türkçe ondalık metin verin; float kullanmayın.");
    }

    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }
    void undo();
    void redo();
    void cut();
    void insert(const QString& text);
    void clear();
    // Pastes an amount copied from anywhere ("12.500,50 TL", "₺1.234"); anything else is
    // ignored without a word.
    void paste();
    // The six entries of the field's own context menu.
    void fill_context_menu(QMenu& menu);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct Snapshot {
        QString text;
        int caret;
        int selection_start;
        int selection_length;
    };

    // Records one undo step for every user change, however many nested calls it takes.
    class EditScope {
      public:
        explicit EditScope(MoneyEdit& edit);
        ~EditScope();
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

      private:
        MoneyEdit& edit_;
        Snapshot before_;
    };

    Snapshot snapshot() const;
    void restore(const Snapshot& state);
    // Widens an empty selection over a grouping dot so that one key removes the dot and its
    // digit together; true when the key was used up here.
    bool handle_grouping_key(const QKeyEvent* event);

    std::deque<Snapshot> undo_;
    std::vector<Snapshot> redo_;
    int depth_ = 0;
};

}  // namespace zembra
