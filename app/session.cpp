/*
 * Chains sign-in, main window and event loop in one stack frame, so the window is destroyed before
 * the service it works on.
 */
#include "app/session.h"

#include "app/failure_handler.h"
#include "core/service.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/modal.h"

#include <QApplication>

#include <memory>

namespace zembra {

int run_session(Database& db) {
    Service service(db);
    auto login = std::make_unique<LoginDialog>(service);
    if (modal::exec(*login) != QDialog::Accepted) return 0;

    MainWindow window(service, handle_unhandled_failure);
    // The code given to exit here is what exec below returns.
    QObject::connect(&window, &MainWindow::ended, &window,
                     [](int code) { QCoreApplication::exit(code); });
    window.show();
    window.open_pending_reminder();
    login.reset();
    return QApplication::exec();
}

}  // namespace zembra
