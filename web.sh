#!/usr/bin/env bash
# Builds the game for the browser and serves it on 127.0.0.1, printing the address.
#   ./web.sh [PORT]      (default 8035; 0 takes a free port)
# JOBS=N caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --web
jobs=${JOBS:-$(nproc)}
# The pictures are drawn by the native picture program, in a build folder of
# its own that needs nothing beyond what the browser build installs (no
# tests, no benchmarks, no window), whatever ./play.sh or ./test.sh have
# made of build/.
if [[ ! -f build-pictures/build.ninja ]]; then
  mkdir -p build-pictures
  cmake -S . -B build-pictures -G Ninja -DCELLDUEL_TESTS=OFF -DCELLDUEL_BENCH=OFF \
    -DCELLDUEL_WINDOW=OFF >build-pictures/configure.log 2>&1 || {
    cat build-pictures/configure.log >&2
    echo "web.sh: configuring the picture program failed; scripts/install-deps.sh --web installs what it needs" >&2
    exit 1
  }
fi
cmake --build build-pictures -j "$jobs" --target cellduel_pictures
# Debian's em++ runs its JavaScript tools with the first node on the PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# Configured each time, so that a build-web/ of an older web.sh takes its
# pictures from here too.
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCELLDUEL_PICTURES_DIR="$PWD/build-pictures/data" >/dev/null
cmake --build build-web -j "$jobs"
exec python3 web/serve.py build-web/site "${1:-8035}"
