// For now the work runs on the window's thread; the windows wait for it.
#include "ui/long_work.h"

namespace zembra {

void with_progress(QWidget*, const QString&, const std::function<void()>& work) {
    work();
}

}  // namespace zembra
