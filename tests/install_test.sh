#!/usr/bin/env bash
# An install staged with DESTDIR, as a packager makes one: the staged program
# finds its pictures from any directory, and a copy of it that has none near
# names every directory it looked in.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$(realpath "$1") || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

DESTDIR=$work/stage cmake --install "$build" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
staged=$(find "$work/stage" -path '*/bin/cellduel' -type f | head -n 1)
[[ -x $staged ]] || fail "no bin/cellduel in the staged tree"
mkdir "$work/elsewhere"
cd "$work/elsewhere" || exit 2
"$staged" 2 --headless >out 2>err
status=$?
[[ $status -eq 0 && ! -s err ]] || fail "the staged program: status $status, stderr: $(cat err)"
grep -q '^Winner : ' out || fail "the staged program played no game"
echo "ok: the staged program finds its pictures"

# (A machine with the game installed under the same prefix finds it there.)
installed=${staged#"$work/stage"}
if [[ -e ${installed%/bin/cellduel}/share/cellduel/vask2.pcx ]]; then
  echo "skipped: the pictures are installed in ${installed%/bin/cellduel}/share/cellduel"
  exit 0
fi
cp "$staged" "$work/lonely"
"$work/lonely" 2 --headless >out 2>err
grep -q "^cellduel: vask2.pcx is in none of \., .*, $work/\.\./share/cellduel, $work, $work/data " err ||
  fail "a program without pictures does not name where it looked: $(cat err)"
echo "ok: a program without pictures names where it looked"
