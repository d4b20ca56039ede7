#!/usr/bin/env bash
# The tree's own rules: SDL only in the window backend (platform/sdl_*.cpp),
# emscripten only in the browser backend, and every source formatted.
#   style.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
failed=0
if grep -rlE '#include *[<"](SDL|SDL2/)' game video input window app tools 2>/dev/null; then
  echo "FAIL: SDL headers above are included outside platform/sdl_*.cpp"
  failed=1
fi
if grep -rlE '#include *[<"](SDL|SDL2/)' platform | grep -vE '^platform/sdl_[a-z_]+\.cpp$'; then
  echo "FAIL: SDL headers outside the window backend"
  failed=1
fi
# Emscripten's headers and its JavaScript-in-C++ macros.
emscripten='#include *[<"]emscripten|EM_JS|EM_ASM|EMSCRIPTEN_KEEPALIVE'
if grep -rlE "$emscripten" game video input app tools web bench tests --include='*.cpp' --include='*.h' 2>/dev/null; then
  echo "FAIL: emscripten is used above, outside platform/web_backend.cpp"
  failed=1
fi
if grep -rlE "$emscripten" platform | grep -v 'platform/web_backend.cpp'; then
  echo "FAIL: emscripten outside the browser backend"
  failed=1
fi
if command -v clang-format >/dev/null; then
  files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) ||
    files=$(find app bench fuzz game input platform tests tools video web window -name '*.cpp' -o -name '*.h')
  for f in $files; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "FAIL: $f is not formatted (clang-format -i $f)"; failed=1; }
  done
fi
[[ $failed -eq 0 ]] && echo "style: 1 passed, 0 failed" || echo "style: 0 passed, 1 failed"
exit $failed
