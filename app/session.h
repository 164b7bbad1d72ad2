#pragma once

namespace zembra {

class Database;

// One sign-in on an open data file: the service, the sign-in dialog, then the main window
// and the event loop. Returns 0 when the sign-in ends without a user, else the main window's
// exit code (RESTART_CODE asks for the next cycle).
int run_session(Database& db);

}  // namespace zembra
