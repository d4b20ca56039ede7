#!/usr/bin/env bash
# The game in a real X window: a virtual X server of its own (Xvfb), keys sent
# with xdotool, and checks on pixel values read from F12 screenshots and from
# the window itself, never on how long anything takes.
#   window_test.sh CELLDUEL DATA_DIR
# Exit status 0 when every check passes, 1 at the first failed check, 77
# (CTest's "skipped") when Xvfb, xdotool or python3 is missing.
#
# Helpers for further checks (each fails the test with a message on error):
#   start_game ARGS...       cellduel ARGS in a fresh directory; sets wid, game_pid
#   press KEY... / hold KEY / release KEY    keys as xdotool names them
#   screenshot               F12; prints the path of the PNG it saved
#   await_screenshot CHECK   screenshots until "CHECK PNG" succeeds
#   marker_of PNG INDEX      "X,Y" of the one pixel of that colour in the arena
#   await_exit SECONDS       waits for the game; sets status
#   xwin ...                 tests/window/xwin.py (PNG, PCX and window pixels)
set -uo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 CELLDUEL DATA_DIR" >&2
    exit 2
fi
for tool in Xvfb xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

bin=$(realpath "$1")
data=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid="" game_pid="" wid="" run="" status=""
# The window's settings go to a directory of the test's own, never the user's,
# and so do the demos of window games.
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME=$work/xdg
demos=$XDG_DATA_HOME/cellduel/demos

cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

xwin() { python3 "$here/window/xwin.py" "$@"; }

# Ends the test (or, inside $(...), the command substitution: follow those
# with "|| exit 1").
fail() {
    echo "FAIL: $*" >&2
    if [[ -n "$run" && -s "$run/err" ]]; then sed 's/^/  stderr: /' "$run/err" >&2; fi
    exit 1
}

pass() { echo "ok: $*"; }

# Polls "$@" every 0.1 s for up to $tries tries; true once it succeeds.
tries=100
poll() {
    local i
    for ((i = 0; i < tries; ++i)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A virtual X server on a display number that it picks itself (-displayfd).
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    poll test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY
}

window_of_game() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    wid=$(xdotool search --pid "$game_pid" --name '^cellduel( |$)' 2>/dev/null | head -n 1)
    [[ -n "$wid" ]] && xwin window-size "$wid" >/dev/null 2>&1
}

# On a machine under heavy load the X server now and then refuses a client at
# the door; a game that ends at once saying it cannot open a window is started
# again, twice at most (a game that never opens one still fails the test).
start_game() {
    local attempt
    for attempt in 1 2 3; do
        run=$(mktemp -d "$work/run.XXXX")
        (cd "$run" && exec "$bin" "$@" --data-dir "$data" >"$run/out" 2>"$run/err") &
        game_pid=$!
        if poll window_of_game; then
            xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
            return 0
        fi
        kill -0 "$game_pid" 2>/dev/null && break
        wait "$game_pid"
        game_pid=""
        grep -q '^cellduel: cannot open a window' "$run/err" || break
    done
    fail "no cellduel window appeared for: cellduel $*"
}

press() { xdotool key --delay 20 "$@"; }
hold() { xdotool keydown "$1"; }
release() { xdotool keyup "$1"; }

saved_count() { grep -c '^cellduel: saved ' "$run/err"; }
saved_since() { (($(saved_count) > $1)); }

screenshot() {
    local before
    before=$(saved_count)
    press F12
    tries=50 poll saved_since "$before" || fail "F12 saved no screenshot"
    echo "$run/$(grep '^cellduel: saved ' "$run/err" | tail -n 1 | sed 's/^cellduel: saved //')"
}

# Screenshots until "$@ PNG" succeeds; prints the PNG that passed.
await_screenshot() {
    local i shot
    for ((i = 0; i < 50; ++i)); do
        shot=$(screenshot) || return 1
        if "$@" "$shot" >/dev/null 2>&1; then
            echo "$shot"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Player markers are single pixels in colours 106 (player 1) and 114 (player 2)
# drawn on the screen, at columns 90..230 and rows 30..170.
marker_of() {
    local found
    found=$(xwin find "$1" "$2" 90,30,230,170)
    [[ $(wc -l <<<"$found") -eq 1 && -n "$found" ]] || return 1
    echo "$found"
}

# The game ends at once when it should; the bound is generous so that only a
# game that never ends fails, however busy the machine.
await_exit() {
    local i
    for ((i = 0; i < $1 * 10; ++i)); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            game_pid=""
            return 0
        fi
        sleep 0.1
    done
    fail "cellduel still runs after $1 s"
}

result_lines_ok() { grep -Eqz '^Winner : [123]'$'\n''-with [0-9]+ cells!$' "$run/out"; }

# --- No display: a message that names --headless, status 1 -----------------
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$bin" --data-dir "$data" \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err"
nodisplay_status=$?
[[ $nodisplay_status -eq 1 ]] || fail "without a display the status is $nodisplay_status, not 1"
grep -q -- '--headless' "$work/nodisplay.err" || fail "the no-display message names no --headless"
pass "no display: status 1 and a message naming --headless"

start_xvfb

# --- A whole game that runs out of time --------------------------------------
start_game 3
echo "not ours" >"$run/cellduel-0001.png" # a screenshot never replaces a file

# The title: our title picture with its palette, in the window as in the
# screenshot. (A screenshot taken before the title's present shows black.)
title_shown() { xwin match "$1" "$data/vasktitl.pcx" --palette; }
title=$(await_screenshot title_shown) || fail "title screenshot: $(title_shown "$(screenshot)")"
first=$(grep -m 1 '^cellduel: saved ' "$run/err")
[[ $first == "cellduel: saved cellduel-0002.png" ]] || fail "the first free name was not taken: $first"
[[ $(cat "$run/cellduel-0001.png") == "not ours" ]] || fail "a screenshot replaced a file"
result=$(xwin compare "$title" "$wid") || fail "title in the window: $result"
pass "title: the picture and its palette, in the window at $result"

# F1 on the title: the window shows the key test instead (the machine's
# screen, in the screenshots, stays the title); a held key lights its row;
# Space there does not start the game; F1 again brings the title back.
press F1
sleep 0.3
(($(xwin differ "$title" "$wid") > 10000)) || fail "F1 on the title showed no key test"
# Player 2's "right" row (D) has its lamp at (200, 90) of the key test.
lamp() { xwin picture "$wid" 200,90 | cut -d' ' -f2-; }
dark=$(lamp)
hold d
sleep 0.3
lit=$(lamp)
release d
[[ "$lit" != "$dark" && "$lit" == "255 48 48" ]] || fail "holding D lit no lamp: $dark, then $lit"
press space
sleep 0.3
shot=$(screenshot) || exit 1
title_shown "$shot" >/dev/null || fail "Space during the key test left the title"
press F1
sleep 0.3
result=$(xwin compare "$title" "$wid") || fail "F1 did not bring the title back: $result"
pass "F1 on the title shows the key test, D lights player 2's right ($dark -> $lit), F1 again the title"

# Space: the arena background appears (the screen away from the arena, the
# status panel and the time is the background picture's).
background_shown() {
    xwin match "$1" "$data/vask2.pcx" 0,176,319,199 0,32,85,175 235,32,319,175
}
press space
arena=$(await_screenshot background_shown) || fail "the arena background never appeared"
pass "space leaves the title for the arena"

# The time runs out: the window shows the text screen with the result lines
# ("W" of "Winner" at its top-left corner, light grey) and stdout has them.
# The game shows that screen itself a moment before the window's result screen
# takes over; a key pressed in between goes to the game that has ended, so the
# screen counts as shown once the window's yellow line ("Space plays again, ...",
# its fourth row) is there too.
result_shown() {
    local size w h k x0 y0 x y points=()
    size=$(xwin window-size "$wid") || return 1
    w=${size% *} h=${size#* }
    k=$((w / 640 < h / 400 ? w / 640 : h / 400))
    ((k < 1)) && k=1
    x0=$(((w - 640 * k) / 2)) y0=$(((h - 400 * k) / 2))
    [[ $(xwin window "$wid" "$x0,$y0") == *" 170 170 170" ]] || return 1
    for ((y = 48; y < 64; ++y)); do
        for ((x = 0; x < 16; ++x)); do points+=("$((x0 + x * k + k / 2)),$((y0 + y * k + k / 2))"); done
    done
    xwin window "$wid" "${points[@]}" | grep -q ' 255 228 80$'
}
tries=300 poll result_shown || fail "no result screen in the window after the time ran out"
result_lines_ok || fail "the result lines are wrong: $(cat "$run/out")"
pass "the time runs out: the window shows the result, stdout \"$(tr '\n' ' ' <"$run/out")\""

# Space plays again: the title as a fresh start shows it; then Esc during play
# brings the result screen back, and Esc there quits.
press space
await_screenshot title_shown >/dev/null || fail "Space on the result screen showed no title"
pass "Space on the result screen starts a new game at its title"
press space
await_screenshot background_shown >/dev/null || fail "the second game's arena never appeared"
# Esc is held until the game has ended (its second result is on stdout): a
# key that goes down and up between two frames is missed, and on a busy
# machine a frame can take long. Pressed again, a few times at most, should a
# busy X server drop the key, but never once the game has ended: a fresh press
# on the result screen quits. (That screen takes no held key's repeats.)
second_result() { (($(grep -o 'Winner : [123]' "$run/out" | wc -l) >= 2)); }
ended=false
for attempt in 1 2 3 4 5; do
    hold Escape
    if tries=100 poll second_result; then
        ended=true
        break
    fi
    release Escape
done
$ended || { release Escape; fail "Esc during play did not end the game"; }
tries=300 poll result_shown
shown=$?
release Escape
((shown == 0)) || fail "Esc during play showed no result screen"
press Escape
await_exit 60
[[ $status -eq 0 ]] || fail "Esc on the result screen ended with status $status"
[[ $(grep -o 'Winner : [123]' "$run/out" | wc -l) -eq 2 ]] || fail "two games, but stdout has: $(cat "$run/out")"
pass "Esc ends the second game at its result screen, Esc there quits: status 0, two results"

# --- The window closed at the title: no game, status 0 -----------------------
# Several times over: on a busy machine the X server may still be answering
# for a window that is gone while the game closes its display.
for attempt in 1 2 3 4 5 6; do
    start_game 3
    xwin close "$wid"
    await_exit 60
    [[ $status -eq 0 ]] || fail "closed at the title (try $attempt), the game ended with status $status"
    [[ ! -s "$run/out" ]] || fail "closed at the title, the game printed: $(cat "$run/out")"
done
pass "closing the window at the title ends with status 0, six times out of six"

# --- Keys during play; then the window closed: the game ends as Escape does --
start_game 60
press space
arena=$(await_screenshot background_shown) || fail "the arena background never appeared"

# A held arrow key moves player 1's marker, two columns a frame. The key
# chosen moves it towards the farther side, which is at least 70 columns
# (35 frames) away.
marker_x=0 marker_y=0 key="" sign=0
choose_direction() {
    local at
    at=$(marker_of "$1" 106) || fail "no single player 1 marker in $1"
    marker_x=${at%,*} marker_y=${at#*,}
    if ((marker_x < 160)); then key=Right sign=1; else key=Left sign=-1; fi
}
moved_at_least() { # PNG COLUMNS
    local at
    at=$(marker_of "$1" 106) || return 1
    (((${at%,*} - marker_x) * sign >= $2)) && [[ ${at#*,} == "$marker_y" ]]
}
moved() { moved_at_least "$1" 10; }

choose_direction "$arena"
hold "$key"
shot=$(await_screenshot moved) || {
    release "$key"
    fail "holding $key did not move player 1's marker from $marker_x,$marker_y"
}
release "$key"
pass "holding $key moves player 1's marker from $marker_x,$marker_y to $(marker_of "$shot" 106)"

# Losing the focus releases a held key: the key goes down, the focus goes
# away, the key comes up elsewhere, the focus comes back; the marker must have
# moved (the key was seen) and then stand still short of the arena's edge.
shot=$(screenshot) || exit 1
choose_direction "$shot"
hold "$key"
xdotool mousemove 0 0 windowfocus "$(xwin root)" || fail "cannot move the focus away"
sleep 0.5
release "$key"
xdotool windowfocus --sync "$wid" || fail "cannot focus the window again"
shot=$(screenshot) || exit 1
first=$(marker_of "$shot" 106) || fail "no single player 1 marker in $shot"
moved_at_least "$shot" 2 || fail "holding $key before the focus went did not move the marker"
sleep 0.3
shot=$(screenshot) || exit 1
second=$(marker_of "$shot" 106)
[[ "$first" == "$second" ]] || fail "the marker went on from $first to $second: $key stuck"
[[ ${first%,*} -ne 90 && ${first%,*} -ne 230 ]] || fail "the marker reached the edge: inconclusive"
pass "losing the focus releases $key: the marker stops at $first"

# The "/" key steps player 1's tool as keypad 5 does (for keyboards without
# a keypad): held, it changes the tool's name beside "Player 1 Using:".
tool_label=136,8,279,15
before=$(screenshot) || exit 1
label_changed() { ! xwin same "$before" "$1" "$tool_label"; }
hold slash
shot=$(await_screenshot label_changed)
found=$?
release slash
((found == 0)) || fail "holding / did not step player 1's tool"
pass "/ steps player 1's tool"

xwin close "$wid"
await_exit 60
[[ $status -eq 0 ]] || fail "closed during play, the game ended with status $status"
result_lines_ok || fail "closed during play, the result lines are wrong: $(cat "$run/out")"
pass "closing the window during play prints the result, status 0"

# --- The player's settings: a remapped key, one step per press, pause, calm --
cfg="$work/remapped.ini"
printf '[player1]\nleft = J\nright = L\n[input]\nuse = held\n[display]\ncursor_rings = no\ntallies = no\n' >"$cfg"
start_game 60 --calm --config "$cfg"
press space
arena=$(await_screenshot background_shown) || fail "the arena background never appeared"
[[ -s "$cfg" ]] && ! grep -q '^cellduel: ' <(grep -v '^cellduel: saved ' "$run/err") ||
    fail "the settings file drew complaints"

# Player 1's right and left are now L and J: holding one moves the marker; the
# grey arrow that was the key does nothing.
choose_direction "$arena"
arrow=$key
[[ $key == Right ]] && key=l || key=j
hold "$key"
shot=$(await_screenshot moved) || {
    release "$key"
    fail "holding the remapped key $key did not move player 1's marker from $marker_x,$marker_y"
}
release "$key"
pass "a remapped key ($key) moves player 1's marker from $marker_x,$marker_y to $(marker_of "$shot" 106)"
sleep 0.2
before=$(screenshot) || exit 1
hold "$arrow"
sleep 0.5
release "$arrow"
sleep 0.2
after=$(screenshot) || exit 1
[[ $(marker_of "$before" 106) == "$(marker_of "$after" 106)" ]] ||
    fail "the arrow key $arrow still moves player 1 after it was remapped"
pass "the arrow key it replaced ($arrow) no longer moves player 1"

# One step per press: each press of S, held for half a second (some 17 frames),
# steps player 2's tool once, so four presses bring the first tool back.
label_2=136,16,279,23
labels=("$(screenshot)") || exit 1
for i in 1 2 3 4; do
    hold s
    sleep 0.5
    release s
    sleep 0.3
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
# differs from frame to frame), the window shows colour 1 steady.
green_of_1() { xwin png "$1" 0,0 >/dev/null && python3 -c '
import sys; sys.path.insert(0, sys.argv[2]); import xwin
print(xwin.read_png(sys.argv[1])[3][1][1])' "$1" "$here/window"; }
first=$(screenshot) || exit 1
for ((i = 0; i < 5; ++i)); do
    sleep 0.2
    second=$(screenshot) || exit 1
    [[ $(green_of_1 "$first") != $(green_of_1 "$second") ]] && break
done
[[ $(green_of_1 "$first") != $(green_of_1 "$second") ]] ||
    fail "colour 1 of the screenshots does not pulse with --calm: the machine's DAC changed"
pass "with --calm the screenshots keep the game's pulsing colour 1 ($(green_of_1 "$first"), $(green_of_1 "$second"))"

# Player 1 goes to the arena's top-left corner (J and Up, some 2 s: away from
# where "Paused" shows), drops its three trails (Enter held, with use = held), and the game is
# paused (P) while it is held, before the generations wear the trails away.
hold j
hold Up
sleep 2.4
release Up
release j
hold Return
sleep 0.06
press p
release Return
sleep 0.5
paused=$(screenshot) || exit 1
sleep 2.5
still=$(screenshot) || exit 1
xwin same "$paused" "$still" >/dev/null ||
    fail "the screen changed while paused: $(xwin same "$paused" "$still")"
time_box=0,24,79,31
pass "pause: for 2.5 s nothing moves and the time stands at the same second"
(($(xwin differ "$still" "$wid") > 100)) || fail "the window does not show \"Paused\""
pass "pause: the window shows \"Paused\" over the picture"

# A cell of player 1 (in the arena or just outside it, where trails land too)
# away from the "Paused" box: the window shows it in the
# calm colour (0, 47, 5 of the DAC), whatever the screenshot's palette says.
cells=$(xwin find "$still" 1 84,24,235,175)
cell=$(awk -F, '$1 < 104 || $1 > 215 || $2 < 80 || $2 > 121' <<<"$cells" | head -n 1)
[[ -n "$cell" ]] || fail "no cell of player 1 in the arena to look at"
shown=$(xwin picture "$wid" "$cell")
[[ ${shown#* } == "0 190 20" ]] || fail "a cell of player 1 shows as $shown, not the calm (0 190 20)"
pass "calm: a cell of player 1 at $cell shows steady (0, 190, 20) in the window"

press p
sleep 1.5
going=$(screenshot) || exit 1
! xwin same "$still" "$going" "$time_box" >/dev/null || fail "the time did not go on after the pause"
pass "P again: the game and its time go on"
xwin close "$wid"
await_exit 60
[[ $status -eq 0 ]] || fail "the game ended with status $status"

# --- --aspect: every game row becomes the same whole number of window rows ---
start_game 60 --aspect
title=$(await_screenshot title_shown) || fail "--aspect: no title"
result=$(xwin compare "$title" "$wid" --aspect) || fail "--aspect: $result"
[[ $result =~ ^scale\ ([0-9]+)\ x\ ([0-9]+)\ same$ ]] || fail "--aspect shows square pixels: $result"
pass "--aspect: each game pixel is ${BASH_REMATCH[1]} x ${BASH_REMATCH[2]} window pixels, every row alike"
xwin close "$wid"
await_exit 60

# --- P pauses live play, and the game's clock stops meanwhile ---------------
# A game of 4 seconds paused for 5: still running after them; on again, it
# ends by itself and its demo shows no frame that took the pause's ticks.
start_game 4 --record "$work/paused.demo"
press space
await_screenshot background_shown >/dev/null || fail "the arena background never appeared"
press p
sleep 5
kill -0 "$game_pid" 2>/dev/null || fail "a 4-second game paused for 5 seconds has ended"
grep -q '^at [0-9]*\.[0-9]* ' "$work/paused.demo" 2>/dev/null && fail "the demo was written before the end"
press p
tries=300 poll result_shown || fail "the paused game never showed its result"
press Escape
await_exit 60
[[ $status -eq 0 ]] || fail "the paused game ended with status $status"
longest=$(awk '$1 == "at" && $3 == "tick" { split($2, s, "."); if (s[2] == 1) {
    if (seen && $4 - last > n) n = $4 - last; last = $4; seen = 1 } } END { print n + 0 }' "$work/paused.demo")
((longest < 60)) || fail "a frame took $longest ticks: the clock ran on while paused"
pass "P pauses live play with the game's clock stopped (longest frame $longest ticks)"

# --- Demos: a game with an explosion, recorded; headless playback agrees -----
# Both players hold their use and step keys: every frame a new tool, so trails,
# mines and poison fall on one another and mines go off. Each explosion shows
# its eight discs, one paced picture each, so the frame that has one takes a
# quarter of a second or more: its tick values, in the demo, tell it.
# (Tools step and are used once a frame while the key is held, as the original had it.)
held="$work/held.ini"
printf '[input]\nstep = held\nuse = held\n' >"$held"
start_game 4 --config "$held" --record "$work/duel.demo" --trace "$work/live.trace"
press space
await_screenshot background_shown >/dev/null || fail "the arena background never appeared"
for key in Return slash Control_L s; do hold "$key"; done
sleep 1.5
for key in Return slash Control_L s; do release "$key"; done
press Right Right d
tries=300 poll result_shown || fail "the recorded game never showed its result"
press Escape
await_exit 60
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

# --- Watching a demo: pause, seek, speed; then take over --------------------
# The demo of the game above in the window: to the end, back to the start,
# 8x, paused, three single frames; then T takes over there and Escape ends
# the game. The new demo starts as a copy of the old one and checks.
before=$(find "$demos" -name '*.demo' | wc -l)
start_game --config "$held" --play "$work/duel.demo"
press End Home 4 space period period period
sleep 0.3
press t
sleep 0.5
press Escape
await_exit 60
[[ $status -eq 0 ]] || fail "the demo played in the window ended with status $status"
after=$(find "$demos" -name '*.demo' | wc -l)
((after == before + 1)) || fail "taking over kept no new demo ($before before, $after after)"
taken=$(ls -t "$demos"/*.demo | head -n 1)
"$bin" --headless --play "$taken" --data-dir "$data" >"$work/taken.out" 2>&1 ||
    fail "the taken-over demo does not check: $(cat "$work/taken.out")"
cmp -s <(grep -m 3 '^check' "$work/duel.demo") <(grep -m 3 '^check' "$taken") ||
    fail "the taken-over demo does not begin as the one it was taken from"
pass "a demo watched and taken over: $(cat "$work/taken.out")"

# --- A demo of nothing whose game would play on for ever ---------------------
# A header, a space at the title, no tick lines, no frames, the longest limit:
# the window shows the game at once (only the demo's own 0 frames are played
# ahead for seeking), End and Home seek within them, and SIGTERM ends it.
printf 'cellduel-demo 1\ngame-version 1.0.0\nstart-tick 0\nfps 35\nlimit 2147483647\nclock real\ntitle 0 down space\nend 0 0000000000000000\n' \
    >"$work/nothing.demo"
start_game --play "$work/nothing.demo"
press End Home
screenshot >/dev/null || exit 1
rss=$(ps -o rss= -p "$game_pid")
((rss < 200000)) || fail "watching a demo of nothing holds $rss KB"
kill -TERM "$game_pid"
await_exit 60
[[ $status -eq 0 ]] || fail "SIGTERM while watching a demo of nothing: status $status"
pass "a demo of nothing with the longest limit shows at once ($rss KB) and ends on SIGTERM"

echo "window test passed"
