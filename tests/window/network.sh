#!/usr/bin/env bash
# A network game in the window (the joiner; the host headless on 127.0.0.1):
# the title names this side's player (in place of the lines for a game on one
# machine), and at the end the window shows
# the result screen with the game's result, where the game on one machine
# would; Esc closes it. Then once more with the host leaving mid-game: the
# same screen, the early end said on stderr.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
printf 'title down space\n' >"$work/host.script"

for how in end leave; do
    port=$(free_port)
    limit=3
    [[ $how == leave ]] && limit=60
    "$bin" "$limit" --headless --host "$port" --data-dir "$data" --script "$work/host.script" \
        >"$work/$how-host.out" 2>"$work/$how-host.err" &
    host_pid=$!
    start_game --join "127.0.0.1:$port"
    if [[ $how == end ]]; then
        # The title names this side's player, in its colour, where a game on one
        # machine suggests the computer: red letters on the line at row 158.
        await '^showing title$' "the title"
        coords=$(for x in $(seq 40 2 280); do for y in 159 161 163; do printf '%s,%s ' "$x" "$y"; done; done)
        # shellcheck disable=SC2086
        red=$(xwin picture "$wid" $coords | awk '$2 > 150 && $3 < 110 && $4 < 110' | wc -l)
        ((red > 10)) || fail "the title does not name player 2 in red ($red red pixels)"
    fi
    press space
    await '^net playing$' "the network game's start"
    if [[ $how == leave ]]; then
        await '^net confirmed 35$' "a second of the game confirmed"
        kill -TERM "$host_pid"
    fi
    await '^showing result$' "the result screen after the network game ($how)"
    wait "$host_pid" || fail "the host ended with status $? ($how)"
    grep -q 'Winner\|draw' "$run/out" || fail "no result on the joiner's stdout ($how)"
    press Escape
    await_exit
    [[ $status -eq 0 ]] || fail "the joiner ended with status $status ($how)"
    if [[ $how == leave ]]; then
        grep -q '^cellduel: the game ends at frame [0-9]*: the other player left$' "$run/err" ||
            fail "the joiner did not say why the game ended early: $(tail -n 3 "$run/err")"
    fi
done
pass "a network game in the window ends on its result screen, also when the other side leaves"
