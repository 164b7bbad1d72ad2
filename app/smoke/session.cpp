/*
 * Owns one cycle's service and window, and polls the window's exit code where run_session waits in
 * the application's event loop.
 */
#include "app/smoke/session.h"

#include "app/failure_handler.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/modal.h"

namespace zembra::smoke {

Session::Session(Database& db) : service_(db) {}

// The window goes before the service it works on.
Session::~Session() {
    window_.reset();
}

bool Session::sign_in(const std::function<void(Service&)>& before_window) {
    auto login = std::make_unique<LoginDialog>(service_);
    if (modal::exec(*login) != QDialog::Accepted) return false;
    // Runs with the user signed in but before the main window is constructed, so the window starts
    // from whatever this changed.
    if (before_window) before_window(service_);
    window_ = std::make_unique<MainWindow>(service_, handle_unhandled_failure);
    window_->show();
    window_->open_pending_reminder();
    login.reset();
    return true;
}

std::optional<int> Session::ended() const {
    return window_ ? window_->exit_code() : std::nullopt;
}

int Session::finish() {
    if (!window_) return 0;
    // A window that has ended keeps its code; one without a code after close counts as 0.
    if (!window_->exit_code()) window_->close();
    const int code = window_->exit_code().value_or(0);
    window_.reset();
    return code;
}

}  // namespace zembra::smoke
