#!/usr/bin/env bash
# Runs one import reader's fuzz target at the lowest priority for a given number of seconds,
# starting from seeds written by the fixture generator. Inputs that make the reader fail are
# written to build-fuzz/artifacts/READER/; copy each into tests/import/regressions/READER/.
#   scripts/fuzz.sh exa|csv|xlsx|sqlite SECONDS
set -euo pipefail
reader="$1"
seconds="${2:-600}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
if [ ! -x "$build/fuzz/fuzz_$reader" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DZEMBRA_FUZZ=ON \
        -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ninja -C "$build" "fuzz_$reader"
fi
if [ ! -d "$build/seeds/$reader" ]; then
    mkdir -p "$build/seeds"
    /usr/bin/python3 "$root/tests/import/make_fixtures.py" --seeds "$build/seeds"
fi
mkdir -p "$build/corpus/$reader" "$build/artifacts/$reader"
# Earlier faults start the run too, so a fix is checked first.
regressions="$root/tests/import/regressions/$reader"
extra=()
[ -d "$regressions" ] && extra+=("$regressions")
cd "$build"
exec nice -n 19 "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -max_len=262144 \
    -rss_limit_mb=2048 -timeout=120 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$reader/" \
    "$build/corpus/$reader" "$build/seeds/$reader" "${extra[@]}"
