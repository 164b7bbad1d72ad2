#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless, then the built-in acceptance run,
# whose evidence stays in build/smoke-evidence.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure --timeout 600 -j2
rm -rf "$root/build/smoke-evidence"
"$root/build/app/ZEMBRA" --smoke-test "$root/build/smoke-evidence"
