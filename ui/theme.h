#pragma once

namespace zembra {

// The application style sheet of both programs, installed once at start after install_fonts.
// It styles widgets by kind and by object name ("heading", "primary", "card", ...).
extern const char STYLE[];

}  // namespace zembra
