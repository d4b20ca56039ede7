#!/usr/bin/env bash
# P pauses live play, and the game's clock stops meanwhile: a game of 4
# seconds paused for 5 is still running after them; on again, it ends by
# itself and its demo shows no frame that took the pause's ticks.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

start_game 4 --record "$work/paused.demo"
press space
await '^showing play$' "the arena"
press p
await '^paused$' "the pause"
sleep 5 # the pause under test: longer than the whole game
kill -0 "$game_pid" 2>/dev/null || fail "a 4-second game paused for 5 seconds has ended"
grep -q '^at [0-9]*\.[0-9]* ' "$work/paused.demo" 2>/dev/null && fail "the demo was written before the end"
press p
await '^going$' "the game going on"
await '^showing result$' "the paused game's result"
press Escape
await_exit
[[ $status -eq 0 ]] || fail "the paused game ended with status $status"
longest=$(awk '$1 == "at" && $3 == "tick" { split($2, s, "."); if (s[2] == 1) {
    if (seen && $4 - last > n) n = $4 - last; last = $4; seen = 1 } } END { print n + 0 }' "$work/paused.demo")
((longest < 60)) || fail "a frame took $longest ticks: the clock ran on while paused"
pass "P pauses live play with the game's clock stopped (longest frame $longest ticks)"
