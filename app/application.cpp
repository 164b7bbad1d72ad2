/*
 * Catches exceptions that escape event handlers, passes them to the shared failure handler and
 * reports the event as not handled.
 */
#include "app/application.h"

#include "app/failure_handler.h"

namespace zembra {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handle_unhandled_failure(std::current_exception());
        return false;
    }
}

}  // namespace zembra
