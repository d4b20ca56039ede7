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

# Esc at the title quits as closing the window does (in fullscreen there is
# no close button): no game, status 0.
start_game 3
press Escape
await_exit
[[ $status -eq 0 ]] || fail "Esc at the title: status $status"
[[ ! -s "$run/out" ]] || fail "Esc at the title, the game printed: $(cat "$run/out")"
pass "Esc at the title quits: no game, status 0"

# A window that another X client destroys is as good as closed: at the title
# the game quits, in play it ends with its result; it never waits on the
# window that is gone.
start_game 3
xwin destroy "$wid"
await_exit
[[ $status -eq 0 && ! -s "$run/out" ]] || fail "destroyed at the title: status $status, $(cat "$run/out")"
start_game 60
press space
await_frames 5
xwin destroy "$wid"
await_exit
[[ $status -eq 0 ]] || fail "destroyed during play: status $status"
result_lines_ok || fail "destroyed during play, the result lines are wrong: $(cat "$run/out")"
pass "a window destroyed by another X client: the game quits at the title, ends with its result in play"
