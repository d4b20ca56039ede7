#!/usr/bin/env bash
# A whole game in the window: the title (and its key test), play until the
# time runs out, the result screen, Space for a second game, Esc during play
# and Esc on its result screen.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

start_game 3
echo "not ours" >"$run/cellduel-0001.png" # a screenshot never replaces a file

# The title: our title picture with its palette, in the window as in the screenshot.
title_shown() { xwin match "$1" "$data/vasktitl.pcx" --palette; }
await '^showing title$' "the title"
title=$(screenshot) || exit 1
result=$(title_shown "$title") || fail "the title screenshot: $result"
[[ $title == */cellduel-0002.png ]] || fail "the first free name was not taken: $title"
[[ $(cat "$run/cellduel-0001.png") == "not ours" ]] || fail "a screenshot replaced a file"
caption=$(xdotool getwindowname "$wid")
[[ $caption == "cellduel: saved cellduel-0002.png in $(cd "$run" && pwd -P)" ]] ||
    fail "after F12 the window's title says '$caption'"
pass "F12: the window's title names the screenshot and where it went"
result=$(xwin compare "$title" "$wid") || fail "title in the window: $result"
pass "title: the picture and its palette, in the window at $result"

# F1 on the title: the window shows the key test instead (the machine's
# screen, in the screenshots, stays the title); a held key lights its row;
# Space there does not start the game; F1 again brings the title back.
press F1
await '^showing keys$' "the key test"
(($(xwin differ "$title" "$wid") > 10000)) || fail "F1 on the title showed no key test"
# Player 2's "right" row (D) has its lamp at (200, 90) of the key test.
lamp() { xwin picture "$wid" 200,90 | cut -d' ' -f2-; }
dark=$(lamp)
hold d
lit=$(lamp)
release d
[[ "$lit" != "$dark" && "$lit" == "255 48 48" ]] || fail "holding D lit no lamp: $dark, then $lit"
press space F1
await '^showing (title|play)$' "the title after F1"
[[ $reply == "showing title" ]] || fail "Space during the key test started the game"
shot=$(screenshot) || exit 1
title_shown "$shot" >/dev/null || fail "Space during the key test left the title"
result=$(xwin compare "$title" "$wid") || fail "F1 did not bring the title back: $result"
pass "F1 on the title shows the key test, D lights player 2's right ($dark -> $lit), F1 again the title"

# Space: the arena background appears (the screen away from the arena, the
# status panel and the time is the background picture's).
background_shown() {
    xwin match "$1" "$data/vask2.pcx" 0,176,319,199 0,32,85,175 235,32,319,175
}
press space
await '^showing play$' "the arena"
shot=$(screenshot) || exit 1
result=$(background_shown "$shot") || fail "the arena background is not shown: $result"
pass "space leaves the title for the arena"

# The window's result screen: its headline ("Player 1 wins", "Player 2
# wins" or "A draw") in yellow at the top of the 320 x 200 picture.
result_shown() {
    local size w h k x0 y0 x y points=()
    size=$(xwin window-size "$wid") || return 1
    w=${size% *} h=${size#* }
    k=$((w / 320 < h / 200 ? w / 320 : h / 200))
    ((k < 1)) && k=1
    x0=$(((w - 320 * k) / 2)) y0=$(((h - 200 * k) / 2))
    for ((y = 4; y < 20; ++y)); do
        for ((x = 110; x < 210; x += 3)); do points+=("$((x0 + x * k + k / 2)),$((y0 + y * k + k / 2))"); done
    done
    [[ $(xwin window "$wid" "${points[@]}") == *" 255 228 80"* ]]
}
await '^showing result$' "the result screen after the time ran out"
result_shown || fail "the window does not show the result screen"
result_lines_ok || fail "the result lines are wrong: $(cat "$run/out")"
pass "the time runs out: the window shows the result, stdout \"$(tr '\n' ' ' <"$run/out")\""

# Space plays again: the title as a fresh start shows it; then Esc during play
# brings the result screen back, and Esc there quits.
press space
await '^showing title$' "the title of a new game"
shot=$(screenshot) || exit 1
title_shown "$shot" >/dev/null || fail "Space on the result screen showed no title"
pass "Space on the result screen starts a new game at its title"
press space
await '^showing play$' "the second game's arena"
shot=$(screenshot) || exit 1
background_shown "$shot" >/dev/null || fail "the second game's arena is not shown"
# Esc is held until the result screen shows: a key that goes down and up
# between two frames is missed by the game. (That screen takes no held key's
# repeats; a fresh press there quits.)
hold Escape
await '^showing result$' "the result screen after Esc"
release Escape
result_shown || fail "Esc during play: the window does not show the result screen"
press Escape
await_exit
[[ $status -eq 0 ]] || fail "Esc on the result screen ended with status $status"
[[ $(grep -o 'Winner : [123]' "$run/out" | wc -l) -eq 2 ]] || fail "two games, but stdout has: $(cat "$run/out")"
pass "Esc ends the second game at its result screen, Esc there quits: status 0, two results"
