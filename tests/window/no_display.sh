#!/usr/bin/env bash
# Without a display: a message that names --headless, status 1.
set -uo pipefail
bin=$(realpath "$1") data=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-window-XXXXXX")
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$bin" --data-dir "$data" \
    >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 ]] || { echo "FAIL: without a display the status is $status, not 1"; exit 1; }
grep -q -- '--headless' "$work/err" || { echo "FAIL: the no-display message names no --headless: $(cat "$work/err")"; exit 1; }
echo "ok: no display: status 1 and a message naming --headless"
