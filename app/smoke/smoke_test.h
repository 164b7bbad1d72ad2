#pragma once

#include "app/smoke/step.h"

#include <QString>

#include <vector>

namespace zembra::smoke {

// The built-in acceptance run: the steps drive the real windows on a throw-away data folder
// of their own (removed afterwards) through the program's own cycles, and leave their evidence
// in `evidence_folder`. Needs the application object set up as the program sets it up. Returns
// the exit status: 0 only when every step passed or could not run on this computer.
int run_acceptance(const QString& evidence_folder, std::vector<Step> steps);

// The run with the program's own list of steps.
int run_smoke_test(const QString& evidence_folder);

}  // namespace zembra::smoke
