#pragma once

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zembra {

// A code shown once must stay copyable even where the program may not write the clipboard:
// the label's text can be selected and copied with Ctrl+C or its own context menu.
QLabel* _selectable_code_label(const QString& text, int point_size);

// "Kopyala": puts the text on the clipboard and reports in `status` whether that worked.
QPushButton* _copy_button(std::function<QString()> text, QLabel* status);

// Upper-cases what the user types with the default (Turkish) locale, so "i" becomes "İ";
// text set by the program stays as it is. Returns the same field.
QLineEdit* _uppercase_as_typed(QLineEdit* field);

// A plain label in the red of inline error messages, empty at first.
QLabel* _error_label();

}  // namespace zembra
