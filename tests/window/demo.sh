#!/usr/bin/env bash
# Demos in the window: a game with an explosion, recorded, plays back
# headless to the same trace; then that demo watched in the window (seek,
# speed, pause, single frames) and taken over, which keeps a new demo.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

# Both players hold their use and step keys: every frame a new tool, so
# trails, mines and poison fall on one another and mines go off. Each
# explosion shows its eight discs, one paced picture each, so the frame that
# has one takes a quarter of a second or more: its tick values, in the demo,
# tell it. (Tools step and are used once a frame while the key is held, as
# the original had it.)
held="$work/held.ini"
printf '[input]\nstep = held\nuse = held\n' >"$held"
start_game 4 --config "$held" --record "$work/duel.demo" --trace "$work/live.trace"
press space
await '^showing play$' "the arena"
for key in Return slash Control_L s; do hold "$key"; done
await_frames 40
for key in Return slash Control_L s; do release "$key"; done
await '^showing result$' "the recorded game's result"
press Escape
await_exit
[[ $status -eq 0 ]] || fail "the recorded game ended with status $status"
[[ -s "$work/duel.demo" ]] || fail "--record wrote no demo"
kept=$(find "$demos" -name '*.demo' | wc -l)
((kept >= 1)) || fail "the window game was not kept in $demos"
cmp -s <(grep -v '^#' "$work/duel.demo") <(grep -v '^#' "$(ls -t "$demos"/*.demo | head -n 1)") ||
    fail "the kept demo differs from the --record one"
explosions=$(awk '$1 == "at" && $3 == "tick" { split($2, s, "."); if (s[2] == 1) {
    if (seen && $4 - last >= 4) n++; last = $4; seen = 1 } } END { print n + 0 }' "$work/duel.demo")
((explosions >= 1)) || fail "no explosion in the recorded game (no frame took 4 ticks)"
"$bin" --headless --play "$work/duel.demo" --data-dir "$data" --trace "$work/played.trace" \
    >"$work/check.out" 2>"$work/check.err" || fail "headless playback: $(cat "$work/check.out" "$work/check.err")"
grep -Eq '^demo .*duel.demo: [0-9]+ frames identical$' "$work/check.out" ||
    fail "headless playback said: $(cat "$work/check.out")"
cmp -s "$work/live.trace" "$work/played.trace" || fail "the playback trace differs from the game's"
pass "a recorded game ($(wc -l <"$work/live.trace") frames, $explosions frames with explosions) plays back headless to the same trace"

# The demo of that game in the window: to the end, back to the start, 8x,
# paused, three single frames; then T takes over there (live play begins)
# and Escape ends the game at its result screen, where Escape closes the
# window. The new demo starts as a copy of the old one and checks.
before=$(find "$demos" -name '*.demo' | wc -l)
start_game --config "$held" --play "$work/duel.demo"
press End Home 4 space period period period t
await '^frame ' "live play after T"
hold Escape
await '^showing result$' "the result screen of the game taken over"
xdotool keyup Escape
press Escape
await_exit
[[ $status -eq 0 ]] || fail "the demo played in the window ended with status $status"
after=$(find "$demos" -name '*.demo' | wc -l)
((after == before + 1)) || fail "taking over kept no new demo ($before before, $after after)"
taken=$(ls -t "$demos"/*.demo | head -n 1)
"$bin" --headless --play "$taken" --data-dir "$data" >"$work/taken.out" 2>&1 ||
    fail "the taken-over demo does not check: $(cat "$work/taken.out")"
cmp -s <(grep -m 3 '^check' "$work/duel.demo") <(grep -m 3 '^check' "$taken") ||
    fail "the taken-over demo does not begin as the one it was taken from"
pass "a demo watched and taken over: $(cat "$work/taken.out")"

# A demo of nothing whose game would play on for ever: a header, a space at
# the title, no tick lines, no frames, the longest limit. The window shows the
# game at once (only the demo's own 0 frames are played ahead for seeking),
# End and Home seek within them, and SIGTERM ends it.
printf 'cellduel-demo 1\ngame-version 1.0.0\nstart-tick 0\nfps 35\nlimit 2147483647\nclock real\ntitle 0 down space\nend 0 0000000000000000\n' \
    >"$work/nothing.demo"
start_game --play "$work/nothing.demo"
press End Home
screenshot >/dev/null || exit 1
rss=$(ps -o rss= -p "$game_pid")
((rss < 200000)) || fail "watching a demo of nothing holds $rss KB"
kill -TERM "$game_pid"
await_exit
[[ $status -eq 0 ]] || fail "SIGTERM while watching a demo of nothing: status $status"
pass "a demo of nothing with the longest limit shows at once ($rss KB) and ends on SIGTERM"
