#!/usr/bin/env bash
# The clang-tidy checks of .clang-tidy over every source the build compiles
# (its compile_commands.json), in parallel. Skipped (77) without clang-tidy.
#   tidy.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$(cd "$1" && pwd) build=$2
command -v clang-tidy >/dev/null || { echo "skipped: clang-tidy is not installed"; exit 77; }
runner=$(command -v run-clang-tidy || command -v run-clang-tidy.py) ||
  { echo "skipped: run-clang-tidy is not installed"; exit 77; }
[[ -f $build/compile_commands.json ]] || { echo "FAIL: no $build/compile_commands.json"; exit 1; }
# The tree's own sources, not those of the build (generated, or googletest's).
mapfile -t files < <(python3 -c '
import json, os, sys
src, build = sys.argv[1], os.path.realpath(sys.argv[2])
for f in sorted({os.path.realpath(e["file"]) for e in json.load(open(os.path.join(build, "compile_commands.json")))}):
    if f.startswith(src + "/") and not f.startswith(build + "/") and "/build" not in f[len(src):]:
        print(f)' "$src" "$build")
[[ ${#files[@]} -gt 0 ]] || { echo "FAIL: no sources of $src in $build/compile_commands.json"; exit 1; }
out=$("$runner" -p "$build" -j "${JOBS:-4}" -quiet "${files[@]}" 2>&1)
status=$?
# Only what the checks found (the runner echoes every command it runs).
grep -E 'error:|warning:' <<<"$out" | sort -u
if [[ $status -ne 0 ]]; then
  echo "tidy: ${#files[@]} files, the findings above (clang-tidy -p $build FILE shows each)"
  exit 1
fi
echo "tidy: ${#files[@]} files, nothing found"
