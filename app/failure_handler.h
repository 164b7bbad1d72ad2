#pragma once

#include "app/presenter.h"

#include <exception>

namespace zembra {

// The process-wide handler for failures that nothing else caught: it logs them as
// "Unhandled exception" and shows "Beklenmeyen hata: ..."; the program keeps running.
void install_failure_handler(Presenter presenter);
void handle_unhandled_failure(std::exception_ptr failure);

}  // namespace zembra
