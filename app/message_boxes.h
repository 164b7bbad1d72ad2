#pragma once

#include "app/presenter.h"

namespace zembra {

// Start-up messages as boxes without a parent, titled with the program's name. Each text also
// goes to the standard error stream. Without a screen (`screen` false: the offscreen or
// minimal platform) nobody could ever answer a box, so only the stream gets it.
Presenter message_boxes(bool screen);

// False on the platforms that draw nothing anybody sees.
bool has_screen();

}  // namespace zembra
