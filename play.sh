#!/usr/bin/env bash
# Installs what is missing, builds the game (and nothing else: no tests, no
# benchmarks) and starts it from where you are; arguments go to the game.
#   ./play.sh [LIMIT] [OPTIONS]
set -euo pipefail
here=$(dirname "$0")
"$here/scripts/install-deps.sh"
if [[ ! -f $here/build/build.ninja ]]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCELLDUEL_TESTS=OFF -DCELLDUEL_BENCH=OFF >/dev/null
elif grep -q '^CELLDUEL_WERROR:BOOL=ON' "$here/build/CMakeCache.txt" 2>/dev/null; then
  # ./test.sh treats warnings as errors; a player's compiler may warn of more.
  cmake -S "$here" -B "$here/build" -DCELLDUEL_WERROR=OFF >/dev/null
fi
cmake --build "$here/build" --target cellduel -j "${JOBS:-$(nproc)}"
exec "$here/build/cellduel" "$@"
