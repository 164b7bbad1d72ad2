#pragma once

#include "core/service.h"

#include <functional>
#include <memory>
#include <optional>

namespace zembra {
class Database;
class MainWindow;
}  // namespace zembra

namespace zembra::smoke {

// One cycle of the program on the open data file: the service, then the sign-in dialog and
// the main window, built as the program's own cycle builds them.
class Session {
  public:
    explicit Session(Database& db);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Service& service() { return service_; }
    MainWindow* window() { return window_.get(); }

    // Runs the sign-in dialog modally; the caller has prepared its answers. When it is
    // accepted, `before_window` runs and the main window is built, shown and handed the
    // agent's pending reminder. Returns whether a user got in.
    bool sign_in(const std::function<void(Service&)>& before_window = {});
    // The code the main window ended with; absent while it is open or before sign-in.
    std::optional<int> ended() const;
    // Closes a window still open and returns the code the cycle ends with.
    int finish();

  private:
    Service service_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace zembra::smoke
