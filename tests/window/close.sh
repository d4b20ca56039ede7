#!/usr/bin/env bash
# The window closed at the title: no game, no result, status 0. Several times
# over: the X server may still be answering for a window that is gone while
# the game closes its display.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

for attempt in 1 2 3 4 5 6; do
    start_game 3
    xwin close "$wid"
    await_exit
    [[ $status -eq 0 ]] || fail "closed at the title (try $attempt), the game ended with status $status"
    [[ ! -s "$run/out" ]] || fail "closed at the title, the game printed: $(cat "$run/out")"
done
pass "closing the window at the title ends with status 0, six times out of six"
