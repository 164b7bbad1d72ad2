/*
 * Builds small controls for dialogs that show or take codes. The selectable label backs up the
 * copy button: if the clipboard does not take the text, the status message tells the user to
 * select it and press Ctrl+C.
 */
#include "ui/dialogs/code_widgets.h"

#include "ui/widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>

namespace zembra {
namespace {

// The style sheet is replaced as a whole, so any styling the label had before is lost.
void show_status(QLabel* status, const QString& text, const char* colour) {
    status->setText(text);
    status->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(colour)));
}

// The clipboard gives no error when another program holds it; reading the text back is the
// only way to know that it arrived.
bool write_clipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

}  // namespace

QLabel* _selectable_code_label(const QString& text, int point_size) {
    QLabel* code = label(text);
    code->setAlignment(Qt::AlignCenter);
    code->setStyleSheet(
        QStringLiteral("font-size:%1pt;font-weight:750;color:#245fa8;letter-spacing:1px;"
                       "padding:10px;")
            .arg(point_size));
    // Copying with Ctrl+C needs both selectable text and keyboard focus, hence the focus policy as
    // well.
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->setFocusPolicy(Qt::StrongFocus);
    code->setCursor(Qt::IBeamCursor);
    return code;
}

QPushButton* _copy_button(std::function<QString()> text, QLabel* status) {
    // The function runs at the click, so the text current at that moment is copied. `status` is
    // held as a bare pointer and must live as long as the button can be clicked.
    return button(QStringLiteral("Kopyala"), [text = std::move(text), status] {
        if (write_clipboard(text()))
            show_status(status, QStringLiteral("Kopyalandı"), "#2a8a4a");
        else
            show_status(status,
                        QStringLiteral("Kopyalanamadı - metni seçip Ctrl+C ile kopyalayın."),
                        "#c65353");
    });
}

QLineEdit* _uppercase_as_typed(QLineEdit* field) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString upper = QLocale().toUpper(text);
        // Leaves early when nothing changes, because setText would clear the undo history.
        if (upper == text) return;
        // setText moves the caret to the end, so it is put back: "x" typed into "AB" gives "AxB"
        // with the caret at 2, and "AXB" keeps it there. The minimum guards against a result
        // shorter than the position.
        const int caret = field->cursorPosition();
        const QSignalBlocker blocker(field);
        field->setText(upper);
        field->setCursorPosition(std::min(caret, static_cast<int>(upper.size())));
    });
    return field;
}

QLabel* _error_label() {
    QLabel* error = label(QString());
    error->setObjectName(QStringLiteral("error"));
    error->setStyleSheet(QStringLiteral("color:#c65353;"));
    return error;
}

}  // namespace zembra
