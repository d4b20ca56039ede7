#!/usr/bin/env bash
# Installs what is missing (with the test tools), builds everything (the game,
# the tests and the benchmarks) and runs every test. JOBS=N caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test
cmake -S . -B build -G Ninja -DCELLDUEL_TESTS=ON -DCELLDUEL_BENCH=ON -DCELLDUEL_WERROR=ON >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}"
