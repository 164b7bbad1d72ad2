#pragma once

namespace zembra::agent {

// The whole life of the tray agent: application, log, single-instance lock, event loop.
int run_agent(int argc, char** argv);

}  // namespace zembra::agent
