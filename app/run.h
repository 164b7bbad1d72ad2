#pragma once

namespace zembra {

// The whole life of the ZEMBRA process; returns its exit status.
int run(int argc, char** argv);

}  // namespace zembra
