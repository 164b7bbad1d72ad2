#pragma once

#include <QString>

#include <functional>

namespace zembra {

// How start-up and the run loop speak to the person at the screen: message boxes without a
// parent, titled with the program's name. The windows install boxes; without them the texts
// go to the standard error stream.
struct Presenter {
    std::function<void(const QString& text)> warning;
    std::function<void(const QString& text)> critical;

    static Presenter console();
};

}  // namespace zembra
