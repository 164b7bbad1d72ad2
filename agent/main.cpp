/*
 * Hands the arguments to `run_agent` and returns its status as the exit code.
 */
#include "agent/agent_main.h"

int main(int argc, char** argv) {
    return zembra::agent::run_agent(argc, argv);
}
