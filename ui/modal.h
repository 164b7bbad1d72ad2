#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every message box, modal dialog and file dialog of the program passes through here, so that
// a test can answer it in advance and no test ever waits on a window nobody will close.
namespace zembra::modal {

// --- What windows call ------------------------------------------------------------------

// Runs a prepared message box and returns the standard button chosen (NoButton when none).
QMessageBox::StandardButton ask(QMessageBox& box);
// Runs any dialog modally and returns its result code.
int exec(QDialog& dialog);
// The file dialogs; an empty text means the user cancelled. With a default suffix, the save
// dialog adds it to a name typed without one before it asks whether to replace an existing
// file, so the question concerns the file that will really be written.
QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);
QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                       const QString& filter, const QString& default_suffix = {});
QString existing_folder(QWidget* parent, const QString& caption, const QString& folder);

// --- What tests call --------------------------------------------------------------------
// Answers are used in the order they were given; each is used up by one box or dialog.

// The next box is answered with this button (clicked, never shown). A dialog is accepted by
// Ok, Yes, Save, Open or Apply and rejected by any other button.
void set_next_answer(QMessageBox::StandardButton answer);
// The next box or dialog is shown for real and the responder acts on it from inside its
// event loop (press Escape, fill fields, click a button). A window the responder leaves open
// is then rejected, so a faulty test fails instead of hanging.
using Responder = std::function<void(QDialog&)>;
void set_next_responder(Responder responder);
// The next file dialog returns this path; an empty text plays a cancelled dialog.
void set_next_file_name(const QString& path);
// When on, a box or dialog without a prepared answer is closed at once as if by Escape and a
// file dialog as if cancelled.
void set_unattended(bool on);

enum class Kind { Information, Warning, Critical, Question, Dialog, File };
struct Shown {
    Kind kind;
    QString title;
    QString text;         // a box's text; a file dialog's proposed path or folder
    QString filter;       // a file dialog's file types
    QString suffix = {};  // a save dialog's default suffix
    bool operator==(const Shown&) const = default;
};
// Everything shown or answered since the last call, oldest first; clears the record.
QList<Shown> take_shown();
// Forgets prepared answers and the record; unattended mode stays as it is.
void reset();

}  // namespace zembra::modal
