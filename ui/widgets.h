#pragma once

// The widget kit every window of both programs is built from. Including this header brings
// in the whole kit: the factories below, dates, tables and the kit's classes.
#include "ui/clickable_card.h"
#include "ui/dates.h"
#include "ui/form_dialog.h"
#include "ui/money_input.h"
#include "ui/summary_money_label.h"
#include "ui/table.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace zembra {

namespace detail {
// Logs the failure with its trace and shows its message in the warning box.
void report_failure(QWidget* parent, std::exception_ptr failure);
// The sentence a user reads for a failure: its own message, or a general one.
QString message_of(std::exception_ptr failure);
}  // namespace detail

// Runs a user action; any failure is logged, shown to the user and ends there. The result is
// the action's own, absent after a failure; an action without a result gives true when it
// completed.
template <typename Callback>
auto guarded(QWidget* parent, Callback&& callback) {
    using Result = std::invoke_result_t<Callback&>;
    if constexpr (std::is_void_v<Result>) {
        try {
            std::invoke(callback);
            return true;
        } catch (...) {
            detail::report_failure(parent, std::current_exception());
            return false;
        }
    } else {
        try {
            return std::optional<Result>(std::invoke(callback));
        } catch (...) {
            detail::report_failure(parent, std::current_exception());
            return std::optional<Result>();
        }
    }
}

// Yes/No question with No preselected; Escape or closing the box answers no.
bool confirm(QWidget* parent, const QString& text);
void info(QWidget* parent, const QString& text);
// A warning box with its own title, for something that went through but needs attention.
void warn(QWidget* parent, const QString& title, const QString& text);

QLabel* label(const QString& text, const QString& object_name = {});
QPushButton* button(const QString& text, std::function<void()> callback, bool primary = false,
                    bool danger = false);
QLineEdit* line(const QString& value = {}, bool password = false);
MoneyEdit* money_line(const QString& value = {});
QLineEdit* pin_line();
QComboBox* combo(const QStringList& items, const std::optional<QString>& selected = std::nullopt);

}  // namespace zembra
