/*
 * Gives modal windows one way in, where a prepared answer can stand in for the user. A call first
 * records what it would show, then takes the front answer from a queue, then looks at unattended
 * mode, and opens the window for real only when neither settles it. Boxes and dialogs share one
 * queue of answers, while file dialogs draw from a separate queue of names. The state is a single
 * static object, so answers a test leaves unused reach whatever opens next until reset is called.
 */
#include "ui/modal.h"

#include "ui/translations.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <deque>
#include <optional>
#include <utility>
#include <variant>

namespace zembra::modal {
namespace {

using Answer = std::variant<QMessageBox::StandardButton, Responder>;

// The one piece of process-wide mutable state the program allows itself: answers prepared
// by tests. In the running program every queue stays empty.
struct Seam {
    std::deque<Answer> answers;
    std::deque<QString> file_names;
    QList<Shown> shown;
    bool unattended = false;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// files are initialized.
Seam& seam() {
    static Seam instance;
    return instance;
}

// The answer leaves the queue before it is acted on, so a window opened from inside a responder
// takes the following answer, not the same one again.
std::optional<Answer> next_answer() {
    auto& answers = seam().answers;
    if (answers.empty()) return std::nullopt;
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

Kind kind_of(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Warning:
            return Kind::Warning;
        case QMessageBox::Critical:
            return Kind::Critical;
        case QMessageBox::Question:
            return Kind::Question;
        default:
            return Kind::Information;
    }
}

int respond(QDialog& dialog, const Responder& responder) {
    // The timer is queued before exec starts, so its callback runs inside the dialog's own event
    // loop, once the window is up. The dialog is also the timer's context object, which drops the
    // callback if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, responder] {
        responder(dialog);
        // A responder that closed the dialog has already set its result; calling done again would
        // overwrite it.
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
    });
    return dialog.exec();
}

bool accepting(QMessageBox::StandardButton button) {
    return button == QMessageBox::Ok || button == QMessageBox::Yes || button == QMessageBox::Save ||
           button == QMessageBox::Open || button == QMessageBox::Apply;
}

// The button Escape would press: the one set, else the only one.
QAbstractButton* escape_button(QMessageBox& box) {
    if (box.escapeButton()) return box.escapeButton();
    return box.buttons().size() == 1 ? box.buttons().first() : nullptr;
}

QMessageBox::StandardButton clicked(QMessageBox& box) {
    // A button added with its own text and role has no standard value and also gives NoButton.
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

// Three outcomes: nullopt tells the caller to open the real dialog, an empty text is a cancelled
// dialog, and anything else is the chosen path. The call is recorded in all three cases.
std::optional<QString> next_file_name(const QString& caption, const QString& path,
                                      const QString& filter = {}, const QString& suffix = {}) {
    seam().shown.append({Kind::File, caption, path, filter, suffix});
    auto& names = seam().file_names;
    if (!names.empty()) {
        QString name = names.front();
        names.pop_front();
        return name;
    }
    if (seam().unattended) return QString();
    return std::nullopt;
}

}  // namespace

QMessageBox::StandardButton ask(QMessageBox& box) {
    seam().shown.append({kind_of(box.icon()), box.windowTitle(), box.text(), QString()});
    if (auto answer = next_answer()) {
        if (auto* responder = std::get_if<Responder>(&*answer)) {
            respond(box, *responder);
            return clicked(box);
        }
        const auto button = std::get<QMessageBox::StandardButton>(*answer);
        // The click makes the box's signals and clickedButton agree with the value returned below,
        // though the box was never shown.
        if (QAbstractButton* own = box.button(button)) own->click();
        return button;
    }
    if (seam().unattended) {
        // With several buttons and no escape button set there is nothing to click, and a fresh box
        // then gives NoButton.
        if (QAbstractButton* escape = escape_button(box)) escape->click();
        return clicked(box);
    }
    box.exec();
    return clicked(box);
}

int exec(QDialog& dialog) {
    seam().shown.append({Kind::Dialog, dialog.windowTitle(), QString(), QString()});
    if (auto answer = next_answer()) {
        if (auto* responder = std::get_if<Responder>(&*answer)) return respond(dialog, *responder);
        const auto button = std::get<QMessageBox::StandardButton>(*answer);
        // done also works on a dialog that was never shown: it sets the result and emits finished.
        // So Save gives Accepted and Discard gives Rejected. The result is read back because done
        // is virtual and a subclass may alter the outcome.
        dialog.done(accepting(button) ? QDialog::Accepted : QDialog::Rejected);
        return dialog.result();
    }
    if (seam().unattended) {
        dialog.done(QDialog::Rejected);
        return dialog.result();
    }
    return dialog.exec();
}

namespace {

// The desktop's own dialog where there is one; Qt's, with Turkish columns, elsewhere.
QString chosen(QFileDialog& dialog) {
    turkish_file_columns(dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives an empty text for an empty list, where first() would not be allowed.
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
    if (auto name = next_file_name(caption, folder, filter)) return *name;
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                       const QString& filter, const QString& default_suffix) {
    if (auto name = next_file_name(caption, proposed, filter, default_suffix)) return *name;
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!default_suffix.isEmpty()) dialog.setDefaultSuffix(default_suffix);
    // Puts the proposed name itself into the name field, so the user can accept it unchanged.
    dialog.selectFile(proposed);
    return chosen(dialog);
}

QString existing_folder(QWidget* parent, const QString& caption, const QString& folder) {
    if (auto name = next_file_name(caption, folder)) return *name;
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosen(dialog);
}

void set_next_answer(QMessageBox::StandardButton answer) {
    seam().answers.emplace_back(answer);
}

void set_next_responder(Responder responder) {
    seam().answers.emplace_back(std::move(responder));
}

void set_next_file_name(const QString& path) {
    seam().file_names.push_back(path);
}

void set_unattended(bool on) {
    seam().unattended = on;
}

QList<Shown> take_shown() {
    return std::exchange(seam().shown, {});
}

void reset() {
    seam().answers.clear();
    seam().file_names.clear();
    seam().shown.clear();
}

}  // namespace zembra::modal
