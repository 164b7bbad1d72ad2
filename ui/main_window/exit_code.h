#pragma once

namespace zembra {

// The code with which the main window ends the event loop after a sign-out, or after a restore
// that replaced the data file: whoever runs the loop then opens the data file afresh and asks
// for a sign-in. Any other code ends the program.
inline constexpr int RESTART_CODE = 42;

}  // namespace zembra
