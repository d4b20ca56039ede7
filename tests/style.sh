#!/usr/bin/env bash
# The tree's own rules: SDL only in the window front end (frontends/sdl/sdl_*.cpp, .h,
# and the test of its gamepads), emscripten only in the browser front end
# (frontends/web/web_backend.cpp), and every source formatted.
#   style.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
failed=0
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) ||
  files=$(find app bench bot demo frontends fuzz game input net pc player run tests tools video web \
    \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)
# The files among $files whose text matches $1.
using() {
  for f in $files; do grep -qE "$1" "$f" && echo "$f"; done
  true
}

if using '#include *[<"](SDL|SDL2/)' | grep -vE '^(frontends/sdl/sdl_[a-z_]+\.(cpp|h)|tests/sdl_ui_test\.cpp)$'; then
  echo "FAIL: SDL headers above are included outside frontends/sdl/sdl_*.cpp and sdl_*.h"
  failed=1
fi
# Emscripten's headers and its JavaScript-in-C++ macros.
if using '#include *[<"]emscripten|EM_JS|EM_ASM|EMSCRIPTEN_KEEPALIVE' | grep -v '^frontends/web/web_backend\.cpp$'; then
  echo "FAIL: emscripten is used above, outside frontends/web/web_backend.cpp"
  failed=1
fi
if command -v clang-format >/dev/null; then
  for f in $files; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "FAIL: $f is not formatted (clang-format -i $f)"; failed=1; }
  done
fi
[[ $failed -eq 0 ]] && echo "style: 1 passed, 0 failed" || echo "style: 0 passed, 1 failed"
exit $failed
