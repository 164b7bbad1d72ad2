/*
 * Builds the small widgets and message boxes that windows share. The factories return widgets
 * without a parent, so the caller must place them in a layout or give them an owner. A click on a
 * button runs its callback through guarded, which hands an exception to report_failure; that logs
 * it and shows the sentence chosen by message_of.
 */
#include "ui/widgets.h"

#include "core/error.h"
#include "core/log.h"
#include "ui/modal.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zembra {

QString detail::message_of(std::exception_ptr failure) {
    try {
        // Rethrowing is how the stored exception's type is recovered; the pointer must not be
        // null, which holds for guarded because it calls from inside a catch block.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return failure_message(error);
    } catch (...) {
        return QStringLiteral("Beklenmeyen bir hata oluştu.");
    }
}

namespace {

QMessageBox::StandardButton show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton preselected) {
    QMessageBox box(icon, title, text, buttons, parent);
    // Service messages are plain sentences; a "<" in a customer's name must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preselected);
    return modal::ask(box);
}

}  // namespace

namespace detail {
void report_failure(QWidget* parent, std::exception_ptr failure) {
    // Logged first, so the record exists before the box waits for the user.
    log::failure(QStringLiteral("User action failed"), failure);
    show_box(parent, QMessageBox::Warning, QStringLiteral("İşlem tamamlanamadı"),
             detail::message_of(failure), QMessageBox::Ok, QMessageBox::Ok);
}
}  // namespace detail

bool confirm(QWidget* parent, const QString& text) {
    // Built here and not through show_box, which sets no escape button.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Onay gerekiyor"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return modal::ask(box) == QMessageBox::Yes;
}

void info(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::Information, QStringLiteral("Bilgi"), text, QMessageBox::Ok,
             QMessageBox::Ok);
}

void warn(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QLabel* label(const QString& text, const QString& object_name) {
    auto* widget = new QLabel(text);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    widget->setTextFormat(Qt::PlainText);
    widget->setWordWrap(true);
    if (!object_name.isEmpty()) widget->setObjectName(object_name);
    return widget;
}

QPushButton* button(const QString& text, std::function<void()> callback, bool primary,
                    bool danger) {
    auto* widget = new QPushButton(text);
    widget->setCursor(Qt::PointingHandCursor);
    // When both flags are set, primary wins.
    if (primary)
        widget->setObjectName(QStringLiteral("primary"));
    else if (danger)
        widget->setObjectName(QStringLiteral("danger"));
    // The window is looked up at click time, since the button has no parent yet when it is created
    // here.
    QObject::connect(
        widget, &QPushButton::clicked, widget,
        [widget, callback = std::move(callback)] { guarded(widget->window(), callback); });
    return widget;
}

QLineEdit* line(const QString& value, bool password) {
    auto* widget = new QLineEdit(value);
    if (password) widget->setEchoMode(QLineEdit::Password);
    return widget;
}

MoneyEdit* money_line(const QString& value) {
    return new MoneyEdit(value);
}

QLineEdit* pin_line() {
    QLineEdit* widget = line(QString(), true);
    // The pattern limits typing to four digits but also accepts fewer: "12" and an empty field
    // both pass, so the length is the caller's to check.
    widget->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), widget));
    widget->setPlaceholderText(QStringLiteral("4 haneli PIN"));
    widget->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    return widget;
}

QComboBox* combo(const QStringList& items, const std::optional<QString>& selected) {
    auto* widget = new QComboBox;
    widget->addItems(items);
    // The list is not editable, so a text that matches no item changes nothing: with items A and
    // B, selecting "C" leaves A current.
    if (selected) widget->setCurrentText(*selected);
    return widget;
}

}  // namespace zembra
