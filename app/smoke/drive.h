#pragma once

// Hands on the real widgets: find them as a person sees them, then click and type with
// synthetic key and mouse events. A widget that is not there fails the step.

#include "app/smoke/step.h"
#include "ui/modal.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zembra {
class MainWindow;
}

namespace zembra::smoke {

// The main window of the cycle under way, open; fails the step otherwise.
MainWindow& main_window(Run& run);
// Shows a page of the main window with a click on its sidebar button.
void open_page(MainWindow& window, const QString& caption);

// The button with this caption, a visible one first; none fails the step.
QPushButton& button_named(const QWidget& root, const QString& caption);
void click(const QWidget& root, const QString& caption);
// Clicks a check box on its box.
void tick(QCheckBox& box);
// Types text key by key, letters beyond ASCII included.
void type_text(QWidget& widget, const QString& text);
// Replaces a field's text as a person does: select all, delete, type.
void retype(QLineEdit& field, const QString& text);
// Moves a drop-down to the entry with this text with the arrow keys.
void choose_entry(QComboBox& combo, const QString& text);
// Shows the tab with this caption (and a count after it) with a click on its tab.
void open_tab(QTabWidget& tabs, const QString& caption);
// Makes the window the active one, as the desktop does when it opens.
bool activate(QWidget& window);

// The texts of one column of a list, top to bottom; and a click on one of its lines.
QStringList column_texts(const QTableView& view, int column);
void click_line(QTableView& view, int row);
// The line whose first cell keeps this key; absent when it is not shown.
int line_of(const QTableView& view, qint64 key);

// The answer to the next dialog or box: `act` runs inside the dialog's own event loop, where a
// failure cannot be thrown, so it is noted in the run and fails the step afterwards.
modal::Responder respond(Run& run, std::function<void(QDialog&)> act);

// The child of this type and object name; none fails the step.
template <typename Widget>
Widget& child(const QWidget& root, const QString& name) {
    auto* found = root.findChild<Widget*>(name);
    if (!found)
        fail(QStringLiteral("no widget named \"%1\" in \"%2\"").arg(name, root.windowTitle()));
    return *found;
}

}  // namespace zembra::smoke
