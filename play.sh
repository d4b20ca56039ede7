#!/usr/bin/env bash
# Installs what is missing, builds cellduel and starts it; arguments go to the game.
#   ./play.sh [LIMIT] [OPTIONS]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
exec build/cellduel "$@"
