#!/usr/bin/env bash
# The player's settings in the window: a remapped key, one step per press,
# calm colours; and the pause (P), during which nothing moves.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

cfg="$work/remapped.ini"
printf '[player1]\nleft = J\nright = L\n[input]\nuse = held\n[display]\ncursor_rings = no\ntallies = no\n' >"$cfg"
start_game 60 --calm --config "$cfg"
press space
await '^showing play$' "the arena"
[[ -s "$cfg" ]] && ! grep -q '^cellduel: ' "$run/err" || fail "the settings file drew complaints"

# Player 1's right and left are now L and J: holding one moves the marker
# (towards the farther side, at least 70 columns away); the grey arrow that
# was the key does nothing.
await_frames 1
start_x=$p1x start_y=$p1y
if ((p1x < 160)); then key=l arrow=Right sign=1; else key=j arrow=Left sign=-1; fi
hold "$key"
until await_frames 1 && (((p1x - start_x) * sign >= 10)); do :; done
release "$key"
await_frames 2
shot=$(screenshot) || exit 1
at=$(marker_of "$shot" 106) || fail "no single player 1 marker in $shot"
(((${at%,*} - start_x) * sign >= 10)) || fail "the marker shows at $at after the remapped key $key"
pass "a remapped key ($key) moves player 1's marker from $start_x,$start_y to $at"
await_frames 1
before=$p1x,$p1y
hold "$arrow"
await_frames 20
release "$arrow"
await_frames 2
[[ $p1x,$p1y == "$before" ]] || fail "the arrow key $arrow still moves player 1 ($before to $p1x,$p1y) after it was remapped"
pass "the arrow key it replaced ($arrow) no longer moves player 1"

# One step per press: each press of S, held for 20 frames, steps player 2's
# tool once, so four presses bring the first tool back.
label_2=136,16,279,23
labels=("$(screenshot)") || exit 1
for i in 1 2 3 4; do
    hold s
    await_frames 20
    release s
    await_frames 2
    labels+=("$(screenshot)") || exit 1
done
for i in 1 2 3; do
    for ((j = 0; j < i; ++j)); do
        ! xwin same "${labels[$i]}" "${labels[$j]}" "$label_2" >/dev/null ||
            fail "press $i of S shows the label of press $j: not one step per press"
    done
done
xwin same "${labels[4]}" "${labels[0]}" "$label_2" >/dev/null ||
    fail "four presses of S did not bring player 2's first tool back"
pass "one step per press: four long presses of S step player 2's tool round once"

# Calm colours: the screenshots keep the game's pulsing DAC (colour 1's green
# steps every frame), the window shows colour 1 steady.
green_of_1() { xwin png "$1" 0,0 >/dev/null && python3 -c '
import sys; sys.path.insert(0, sys.argv[2]); import xwin
print(xwin.read_png(sys.argv[1])[3][1][1])' "$1" "$here"; }
first=$(screenshot) || exit 1
await_frames 2
second=$(screenshot) || exit 1
[[ $(green_of_1 "$first") != $(green_of_1 "$second") ]] ||
    fail "colour 1 of the screenshots does not pulse with --calm: the machine's DAC changed"
pass "with --calm the screenshots keep the game's pulsing colour 1 ($(green_of_1 "$first"), $(green_of_1 "$second"))"

# Player 1 goes to the arena's top-left corner (away from where "Paused"
# shows), drops its trails (Enter held, with use = held), and the game is paused (P) while it is
# held, before the generations wear the trail away.
hold j
hold Up
until await_frames 1 && ((p1x == 90 && p1y == 30)); do :; done
release Up
release j
hold Return
await_frames 2
press p
await '^paused$' "the pause"
release Return
paused=$(screenshot) || exit 1
sleep 1 # paused for a while: nothing may move meanwhile
still=$(screenshot) || exit 1
xwin same "$paused" "$still" >/dev/null ||
    fail "the screen changed while paused: $(xwin same "$paused" "$still")"
[[ $(sed -n '/^paused$/,$p' "$run/report" | grep -c '^frame') -eq 0 ]] || fail "frames ran while paused"
pass "pause: nothing moves and the time stands at the same second"
(($(xwin differ "$still" "$wid") > 100)) || fail "the window does not show \"Paused\""
pass "pause: the window shows \"Paused\" over the picture"

# A cell of player 1 (in the arena or just outside it, where trails land too)
# away from the "Paused" box: the window shows it in the calm colour
# (0, 47, 5 of the DAC), whatever the screenshot's palette says.
cells=$(xwin find "$still" 1 84,24,235,175)
cell=$(awk -F, '$1 < 104 || $1 > 215 || $2 < 80 || $2 > 121' <<<"$cells" | head -n 1)
[[ -n "$cell" ]] || fail "no cell of player 1 in the arena to look at"
shown=$(xwin picture "$wid" "$cell")
[[ ${shown#* } == "0 190 20" ]] || fail "a cell of player 1 shows as $shown, not the calm (0 190 20)"
pass "calm: a cell of player 1 at $cell shows steady (0, 190, 20) in the window"

# P again: the game goes on, and after 60 frames (at least 1.7 s) so has its time.
time_box=0,24,79,31
press p
await '^going$' "the game going on"
await_frames 60
going=$(screenshot) || exit 1
! xwin same "$still" "$going" "$time_box" >/dev/null || fail "the time did not go on after the pause"
pass "P again: the game and its time go on"
xwin close "$wid"
await_exit
[[ $status -eq 0 ]] || fail "the game ended with status $status"

# What the settings file cannot use is named on stderr and, once, in the
# window: a note over the bottom of the title (the machine's screen, in the
# screenshots, stays the title).
bad="$work/bad.ini"
printf '[player1]\njump = Space\n' >"$bad"
start_game 3 --config "$bad"
await '^showing title$' "the title with the settings' note"
grep -q "jump: no such action" "$run/err" || fail "stderr does not name the bad entry: $(cat "$run/err")"
[[ $(xwin picture "$wid" 2,198) == *" 16 16 28" ]] ||
    fail "the window shows no note of the settings' problems: $(xwin picture "$wid" 2,198)"
shot=$(screenshot) || exit 1
xwin match "$shot" "$data/vasktitl.pcx" --palette >/dev/null || fail "the note reached the machine's screen"
pass "the settings' problems: named on stderr and in a note over the title, never on the machine's screen"
xwin close "$wid"
await_exit

# A remap shows in the title's controls in the window (player 1's move keys,
# "J L Up Down"), never on the machine's screen.
start_game 3 --config "$cfg"
await '^showing title$' "the title with the remapped controls"
shot=$(screenshot) || exit 1
xwin match "$shot" "$data/vasktitl.pcx" --palette >/dev/null || fail "the remap reached the machine's screen"
changed=$(xwin differ "$shot" "$wid")
((changed > 20)) || fail "the title's controls do not show the remap ($changed pixels differ)"
pass "a remap shows in the title's controls in the window ($changed pixels), not on the machine's screen"
xwin close "$wid"
await_exit
