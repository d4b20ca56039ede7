#!/usr/bin/env bash
# Installs what is missing (with the test tools), builds cellduel and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
