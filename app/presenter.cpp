/*
 * Gives both callbacks the same lambda, so a warning and a critical message print alike.
 */
#include "app/presenter.h"

#include <cstdio>

namespace zembra {

Presenter Presenter::console() {
    auto print = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    return {print, print};
}

}  // namespace zembra
