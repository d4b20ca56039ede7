#!/usr/bin/env bash
# Builds the game for the browser and serves it on 127.0.0.1, printing the address.
#   ./web.sh [PORT]      (default 8035; 0 takes a free port)
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --web
# The pictures are drawn by the native build's picture program.
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target cellduel_pictures
# Debian's em++ runs its JavaScript tools with the first node on the PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[[ -f build-web/build.ninja ]] ||
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCELLDUEL_PICTURES_DIR="$PWD/build/data"
cmake --build build-web -j "$(nproc)"
exec python3 web/serve.py build-web/site "${1:-8035}"
