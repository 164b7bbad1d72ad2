/*
 * Implements a line edit for amounts that regroups its text on each edit and keeps its own undo
 * history. Typing, cutting, inserting, clearing and pasting run inside an EditScope, which
 * compares the text before and after; meanwhile QLineEdit asks the validator, which writes back
 * the text and caret worked out by format_input. Undo and redo move snapshots between two stacks
 * outside any scope. Setting the text from code formats it directly and empties both stacks.
 */
#include "ui/money_input.h"

#include "core/money_input.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>

namespace zembra {
namespace {

// Counts undo steps; past it the oldest is dropped. redo_ needs no limit of its own, because undo
// and redo only move a step from one stack to the other.
constexpr std::size_t HISTORY = 100;

// What the clipboard may hold to be pasted: plain digits, or digits grouped with dots, each
// optionally with a comma and at most two decimals.
bool pastable(const QString& text) {
    // The whole text must match, and a dot must be followed by exactly three digits. So 12.500,50
    // and 1234,5 pass, while 12.5 and 1,234.50 are refused instead of being read as another
    // amount.
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+)(?:,[0-9]{0,2})?")));
    return amount.match(text).hasMatch();
}

QString without_currency(QString text) {
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("TL"))) text = text.chopped(2).trimmed();
    if (text.endsWith(QStringLiteral("₺"))) text = text.chopped(1).trimmed();
    return text;
}

}  // namespace

QValidator::State TurkishMoneyValidator::validate(QString& input, int& pos) const {
    const FormattedInput result = format_input(input, pos);
    if (result.state != InputState::Invalid) {
        input = result.text;
        pos = result.caret;
    }
    // The cast relies on InputState having the same numeric values as QValidator::State. For
    // Invalid, input and pos stay untouched and the line edit turns the change down.
    return static_cast<State>(result.state);
}

MoneyEdit::MoneyEdit(const QString& text, QWidget* parent) : QLineEdit(parent) {
    setValidator(new TurkishMoneyValidator(this));
    setAlignment(Qt::AlignRight);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A drop would change the text through QLineEdit's own handler, outside any EditScope, and
    // leave no undo step.
    setAcceptDrops(false);
    setText(text);
}

void MoneyEdit::setText(const QString& text) {
    const FormattedInput result = format_input(text, static_cast<int>(text.size()));
    QLineEdit::setText(result.state == InputState::Invalid ? text : result.text);
    setCursorPosition(result.caret);
    undo_.clear();
    redo_.clear();
}

MoneyEdit::EditScope::EditScope(MoneyEdit& edit) : edit_(edit), before_(edit.snapshot()) {
    ++edit_.depth_;
}

MoneyEdit::EditScope::~EditScope() {
    // Only the outermost scope records. A paste by keyboard opens one scope in keyPressEvent and
    // another in insert, yet gives one step. Moving the caret or the selection leaves the text
    // equal and records nothing.
    if (--edit_.depth_ != 0 || edit_.text() == before_.text) return;
    edit_.undo_.push_back(before_);
    while (edit_.undo_.size() > HISTORY) edit_.undo_.pop_front();
    // A new edit starts from the current text, so the states that were undone no longer follow
    // from it.
    edit_.redo_.clear();
}

MoneyEdit::Snapshot MoneyEdit::snapshot() const {
    // Without a selection selectionStart() is -1, so the caret position is stored in its place.
    const bool selection = hasSelectedText();
    return {text(), cursorPosition(), selection ? selectionStart() : cursorPosition(),
            selection ? selectionLength() : 0};
}

void MoneyEdit::restore(const Snapshot& state) {
    // The base class is named on purpose: MoneyEdit::setText would clear the two stacks that undo
    // and redo are working through.
    QLineEdit::setText(state.text);
    if (state.selection_length == 0) {
        setCursorPosition(state.caret);
        return;
    }
    // The anchor is the end of the selection opposite the caret. For a selection from 2 of length
    // 3 with the caret at 2, the anchor is 5 and setSelection(5, -3) puts the caret back at 2;
    // with the caret at 5 it is setSelection(2, 3).
    const int anchor = state.caret == state.selection_start
                           ? state.selection_start + state.selection_length
                           : state.selection_start;
    setSelection(anchor, state.caret - anchor);
}

void MoneyEdit::undo() {
    if (undo_.empty() || isReadOnly()) return;
    redo_.push_back(snapshot());
    const Snapshot state = undo_.back();
    undo_.pop_back();
    restore(state);
}

void MoneyEdit::redo() {
    if (redo_.empty() || isReadOnly()) return;
    undo_.push_back(snapshot());
    const Snapshot state = redo_.back();
    redo_.pop_back();
    restore(state);
}

void MoneyEdit::cut() {
    EditScope scope(*this);
    QLineEdit::cut();
}

void MoneyEdit::insert(const QString& text) {
    EditScope scope(*this);
    QLineEdit::insert(text);
}

void MoneyEdit::clear() {
    EditScope scope(*this);
    QLineEdit::clear();
}

void MoneyEdit::paste() {
    if (isReadOnly()) return;
    const QString text = without_currency(QGuiApplication::clipboard()->text());
    if (!pastable(text)) return;
    // The validator refuses what would break the grammar (a second comma, a third decimal,
    // more than the largest amount) and the field keeps its text.
    insert(text);
}

bool MoneyEdit::handle_grouping_key(const QKeyEvent* event) {
    if (isReadOnly() || hasSelectedText() || event->modifiers() != Qt::NoModifier) return false;
    const QString current = text();
    const int caret = cursorPosition();
    // In 1.234 with the caret at 2, Backspace selects "1." and leaves 234; Delete with the caret
    // at 1 selects ".2" and leaves 134. Both return false, so that QLineEdit then deletes the
    // widened selection. The bounds checks make sure there is a character beyond the dot.
    if (event->key() == Qt::Key_Backspace && caret >= 2 && current[caret - 1] == u'.') {
        setSelection(caret, -2);
    } else if (event->key() == Qt::Key_Delete && caret + 1 < current.size() &&
               current[caret] == u'.') {
        setSelection(caret, 2);
    } else if (event->text() == QStringLiteral(".")) {
        return true;
    }
    return false;
}

void MoneyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    // Opened only after undo and redo are dealt with: inside a scope their change of text would be
    // recorded as a new edit and would clear redo_.
    EditScope scope(*this);
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (handle_grouping_key(event)) return;
    QLineEdit::keyPressEvent(event);
}

void MoneyEdit::inputMethodEvent(QInputMethodEvent* event) {
    EditScope scope(*this);
    QLineEdit::inputMethodEvent(event);
}

// The entries call this class's methods. QLineEdit's own menu would call the base versions, which
// are not virtual and know nothing of the history kept here.
void MoneyEdit::fill_context_menu(QMenu& menu) {
    const bool editable = !isReadOnly();
    const auto add = [&](const QString& caption, bool enabled, auto action) {
        QAction* entry = menu.addAction(caption);
        entry->setEnabled(enabled);
        connect(entry, &QAction::triggered, this, action);
    };
    add(QStringLiteral("Geri al"), editable && isUndoAvailable(), [this] { undo(); });
    add(QStringLiteral("Yinele"), editable && isRedoAvailable(), [this] { redo(); });
    add(QStringLiteral("Kes"), editable && hasSelectedText(), [this] { cut(); });
    add(QStringLiteral("Kopyala"), hasSelectedText(), [this] { copy(); });
    add(QStringLiteral("Yapıştır"), editable, [this] { paste(); });
    add(QStringLiteral("Tümünü seç"), !text().isEmpty(), [this] { selectAll(); });
}

void MoneyEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fill_context_menu(menu);
    menu.exec(event->globalPos());
}

}  // namespace zembra
