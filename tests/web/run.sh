#!/usr/bin/env bash
# The browser build's tests, for CTest:
#   run.sh build SOURCE_DIR WEB_BUILD_DIR DATA_DIR   builds the page (emcmake) into WEB_BUILD_DIR
#   run.sh kernel WEB_BUILD_DIR                       the generation's differential test under node,
#                                                     with SIMD and without
#   run.sh page WEB_BUILD_DIR CELLDUEL DATA_DIR GAMES_DIR [PART]   the page in headless Chromium
#   run.sh keys WEB_BUILD_DIR                         the page's keys typed on an X keyboard
# Exit status 77 (skipped) only when a tool is missing; ./test.sh installs them all.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "skipped: $*"; exit 77; }
# Debian's em++ runs its JavaScript tools with the first node on the PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

case "${1:-}" in
build)
  src=$2 out=$3 data=$4
  command -v emcmake >/dev/null || skip "emscripten (emcmake) is not installed"
  command -v node >/dev/null || skip "node is not installed"
  # Warnings are errors here when they are in the native build (CELLDUEL_WERROR).
  werror=-DCELLDUEL_WERROR=${CELLDUEL_WERROR:-OFF}
  if [[ ! -f "$out/build.ninja" ]]; then
    emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCELLDUEL_PICTURES_DIR="$data" "$werror" >"$out.configure.log" 2>&1 ||
      { cat "$out.configure.log"; exit 1; }
  elif ! grep -q "^${werror#-D}" "$out/CMakeCache.txt"; then
    cmake -S "$src" -B "$out" "$werror" >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
  fi
  cmake --build "$out" -j "${JOBS:-$(nproc)}" || exit 1
  # The game's page carries no benchmark code (the generation's timing is bench-site/'s).
  if grep -l cellduel_bench "$out/site/"*; then
    echo "FAIL: the page's files above carry benchmark code"
    exit 1
  fi
  ;;
kernel)
  out=$2
  command -v node >/dev/null || skip "node is not installed"
  [[ -f "$out/web/cellduel_wasm_tests.js" ]] || skip "no WebAssembly build (run the web_build test)"
  # With SIMD (both sets of passes), then the build without (the portable passes).
  node "$out/web/cellduel_wasm_tests.js" && node "$out/portable/web/cellduel_wasm_tests.js"
  ;;
page)
  out=$2 bin=$3 data=$4 games=$5 part=${6:-}
  [[ -f "$out/site/cellduel.wasm" ]] || skip "no page built (run the web_build test)"
  # Debian's Selenium, whichever python3 comes first on the PATH.
  for python in python3 /usr/bin/python3; do
    if "$python" -c "import selenium" 2>/dev/null; then
      exec "$python" "$here/page_test.py" "$out/site" "$bin" "$data" "$games" ${part:+"$part"}
    fi
  done
  skip "python3-selenium is not installed"
  ;;
keys)
  out=$2
  [[ -f "$out/site/cellduel.wasm" ]] || skip "no page built (run the web_build test)"
  for python in python3 /usr/bin/python3; do
    if "$python" -c "import selenium" 2>/dev/null; then
      exec "$python" "$here/keys_test.py" "$out/site"
    fi
  done
  skip "python3-selenium is not installed"
  ;;
*)
  echo "usage: run.sh build|kernel|page|keys ..." >&2
  exit 2
  ;;
esac
