#pragma once

#include <QString>

#include <functional>

namespace zembra {

// How start-up and the run loop speak to the person at the screen: message boxes without a
// parent, titled with the program's name (message_boxes), or the standard error stream where
// there are no windows (console).
struct Presenter {
    std::function<void(const QString& text)> warning;
    std::function<void(const QString& text)> critical;

    static Presenter console();
};

}  // namespace zembra
