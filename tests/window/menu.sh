#!/usr/bin/env bash
# The title menu, drawn over the title in the window: an arrow key opens it;
# "Play the computer" starts a game with the computer at player 2, kept in
# the demo and remembered for the next run; "Watch the computer play" starts
# the attract demo at once, which any key, Space included, ends without
# starting a game.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

start_game 60
await '^showing title$' "the title"
press Down
shot=$(screenshot) || exit 1
xwin match "$shot" "$data/vasktitl.pcx" --palette >/dev/null || fail "the menu reached the machine's screen"
(($(xwin differ "$shot" "$wid") > 500)) || fail "the window shows no menu over the title"
pass "an arrow key opens the menu over the title (never on the machine's screen)"
press Down Return
await '^showing play$' "the game against the computer"
await_frames 5
x0=$p2x y0=$p2y
# The computer moves player 2 within 300 frames of play (a frame count of the
# game's own, whatever the machine's speed); any frame that shows it elsewhere will do.
moved=0
for ((n = 0; n < 300 && !moved; ++n)); do
    await_frames 1
    [[ "$p2x,$p2y" != "$x0,$y0" ]] && moved=1
done
((moved)) || fail "player 2 stood still at $x0,$y0 for 300 frames: no computer"
pass "\"Play the computer\" starts a game in which the computer moves player 2"
hold Escape
await '^showing result$' "the result of the game against the computer"
release Escape
press Escape
await_exit
[[ $status -eq 0 ]] || fail "the game against the computer ended with status $status"
grep -q '^player 2 cpu:1$' "$(ls -t "$demos"/*.demo | head -n 1)" ||
    fail "the demo does not name the computer at player 2"
grep -q '^entry 1$' "$XDG_CONFIG_HOME/cellduel/title-menu.txt" || fail "the menu's choice was not kept"
pass "the demo names the computer's side, and the menu keeps its choice"

# The next run remembers "Play the computer"; one Down further: watching.
start_game 60
await '^showing title$' "the title"
press Down Down Return
await '^showing play$' "the attract demo"
await_frames 10
press space
await '^showing title$' "the title after the demo"
press Escape
await_exit
[[ $status -eq 0 && ! -s "$run/out" ]] || fail "Space in the demo started a game: status $status, $(cat "$run/out")"
pass "\"Watch the computer play\" shows the demo; Space brings the title back and starts no game"
