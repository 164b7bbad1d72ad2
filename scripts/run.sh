#!/usr/bin/env bash
# Sets up, builds and starts ZEMBRA. Arguments go to the program (e.g. --data-dir DIR).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
exec "$root/build/app/ZEMBRA" "$@"
