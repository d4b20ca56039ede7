#!/usr/bin/env bash
# Keys during play: a held arrow moves player 1's marker, a key held while
# the focus goes is let go, "/" steps player 1's tool; then the window closed
# during play ends the game as Esc does.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

# Ten frames a second: a marker takes 7 s to cross the arena, time enough
# for each check to be made before it could reach the far side.
start_game 60 --fps 10
press space
await '^showing play$' "the arena"

# Player 1 starts at its left edge (column 90).
hold Left
until await_frames 1 && ((p1x == 90)); do :; done
release Left

# A held arrow key moves player 1's marker, two columns a frame.
await_frames 1
start_x=$p1x start_y=$p1y
hold Right
until await_frames 1 && ((p1x >= start_x + 10)); do :; done
release Right
await_frames 2
((p1y == start_y)) || fail "holding Right moved player 1 from row $start_y to $p1y"
shot=$(screenshot) || exit 1
at=$(marker_of "$shot" 106) || fail "no single player 1 marker in $shot"
((${at%,*} >= start_x + 10)) || fail "the marker shows at $at, not right of $start_x,$start_y"
pass "holding Right moves player 1's marker from $start_x,$start_y to $at"

# Losing the focus lets go of a held key: the key goes down, the marker moves,
# the focus goes away, the key comes up elsewhere, the focus comes back; the
# marker must stand still from then on, short of the arena's far edge.
await_frames 1
from=$p1x
hold Right
until await_frames 1 && ((p1x > from)); do :; done
xdotool mousemove 0 0 windowfocus "$(xwin root)" || fail "cannot move the focus away"
await '^focus out$' "the focus going away"
xdotool keyup Right
xdotool windowfocus "$wid" || fail "cannot focus the window again"
await '^focus in$' "the focus coming back"
await_frames 2
stopped=$p1x
await_frames 10
((p1x == stopped)) || fail "the marker went on from $stopped to $p1x: Right stuck"
((stopped < 230)) || fail "the marker reached the far edge before the focus went: inconclusive"
pass "losing the focus lets go of Right: the marker stops at $stopped"

# The "/" key steps player 1's tool as keypad 5 does (for keyboards without
# a keypad): it changes the tool's name beside "Player 1 Using:".
tool_label=136,8,279,15
before=$(screenshot) || exit 1
press slash
await_frames 2
shot=$(screenshot) || exit 1
! xwin same "$before" "$shot" "$tool_label" >/dev/null || fail "/ did not step player 1's tool"
pass "/ steps player 1's tool"

xwin close "$wid"
await_exit
[[ $status -eq 0 ]] || fail "closed during play, the game ended with status $status"
result_lines_ok || fail "closed during play, the result lines are wrong: $(cat "$run/out")"
pass "closing the window during play prints the result, status 0"
