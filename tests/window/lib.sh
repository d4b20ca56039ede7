# The helpers of the window tests (tests/window/*.sh), sourced after
#   set -uo pipefail; source "$(dirname "$0")/lib.sh" "$@"
# with the arguments CELLDUEL DATA_DIR. A test gets an X server of its own
# (Xvfb, on a display that it picks itself), starts games in it, sends keys
# with xdotool and checks pixels of F12 screenshots and of the window.
#
# It never waits on time: the game, started with CELLDUEL_TEST_REPORT, writes
# a line to its report for each thing the window does (tests/README.md lists
# them), and every wait is for such a line, or for the game's exit, within one
# overall deadline for the whole test (WINDOW_TIMEOUT seconds, default 300).
#
#   start_game ARGS...     cellduel ARGS in a fresh directory ($run); waits for
#                          its window and the focus; sets wid, game_pid
#   await REGEX [WHAT]     the next report line matching REGEX (extended); sets
#                          reply. Lines are taken in order: each await looks
#                          only at the lines after the one the last took.
#   await_frames N         N more frames begun; sets frame, p1x p1y p2x p2y
#                          (where the players' cursors stood as it began)
#   press KEY...           presses each key (as xdotool names keys) and lets
#                          it go once the window has seen it go down
#   hold KEY / release KEY waits until the window has seen it go down / up
#   screenshot             F12; prints the path of the PNG it saved
#   marker_of PNG INDEX    "X,Y" of the one pixel of that colour in the arena
#   await_exit             waits for the game to end; sets status
#   fail MESSAGE / pass MESSAGE
#   xwin ...               tests/window/xwin.py (PNG, PCX and window pixels)
# Exit status 0 when every check passes, 1 at the first failed check, 77
# (CTest's "skipped") when Xvfb, xdotool or python3 is missing.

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
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-window-XXXXXX")
deadline=$((SECONDS + ${WINDOW_TIMEOUT:-300}))
xvfb_pid="" game_pid="" wid="" run="" status="" reply="" why="" report_fd=""
export PYTHONDONTWRITEBYTECODE=1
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

xwin() { python3 "$here/xwin.py" "$@"; }

# Ends the test (or, inside $(...), the command substitution: follow those
# with "|| exit 1"), with the game's standard error.
fail() {
    echo "FAIL: $*" >&2
    if [[ -n "$run" && -s "$run/err" ]]; then sed 's/^/  stderr: /' "$run/err" >&2; fi
    if [[ -n "$run" && -s "$run/report" ]]; then tail -n 8 "$run/report" | sed 's/^/  report: /' >&2; fi
    [[ -n ${WINDOW_DEBUG:-} && -n "$run" ]] && head -n 40 "$run/report" >&2
    exit 1
}

pass() { echo "ok: $*"; }

time_left() { ((SECONDS < deadline)); }

# A virtual X server on a display number that it picks itself and writes,
# once it listens, to the pipe given as -displayfd.
start_xvfb() {
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    local display=""
    read -r -t $((deadline - SECONDS)) display <"$work/displayfd"
    [[ -n "$display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$display"
    export DISPLAY
    unset WAYLAND_DISPLAY
}

# The next line of the game's report that matches $1, in $reply. Fails when
# the game has ended without writing one, or at the deadline.
await() { try_await "$@" || fail "$why"; }

# The same, but false (with the reason in $why) where await fails.
try_await() {
    local line partial=""
    while :; do
        while IFS= read -r line <&"$report_fd"; do
            line=$partial$line partial=""
            if [[ $line =~ $1 ]]; then
                reply=$line
                return 0
            fi
        done
        partial+=$line # a line still being written
        if [[ -z "$game_pid" ]] || ! kill -0 "$game_pid" 2>/dev/null; then
            # What was written just before the end is read once more.
            while IFS= read -r line <&"$report_fd" || [[ -n $line ]]; do
                line=$partial$line partial=""
                [[ $line =~ $1 ]] && { reply=$line; return 0; }
            done
            why="${2:-the game} never came: the game ended and its report has no line like /$1/"
            return 1
        fi
        if ! time_left; then
            why="${2:-the game} never came: no line like /$1/ in the game's report in the test's time"
            return 1
        fi
        sleep 0.02
    done
}

# The game's cursors as the next frame began.
frame=0 p1x=0 p1y=0 p2x=0 p2y=0
await_frames() {
    local i
    for ((i = 0; i < $1; ++i)); do await '^frame ' "${2:-a frame}"; done
    read -r _ frame p1 p2 <<<"$reply"
    p1x=${p1%,*} p1y=${p1#*,} p2x=${p2%,*} p2y=${p2#*,}
}

# The name the window gives a key that xdotool names $1.
key_name() {
    case $1 in
    space) echo Space ;;
    Return) echo Return ;;
    slash) echo / ;;
    period) echo . ;;
    Control_L) echo "Left Ctrl" ;;
    ?) tr '[:lower:]' '[:upper:]' <<<"$1" ;;
    *) echo "$1" ;;
    esac
}

# A press goes up only once the window has seen it go down, and so has
# handed it to the game; what the press does is awaited by the caller.
press() {
    local key
    for key; do
        hold "$key"
        xdotool keyup "$key"
    done
}
hold() {
    xdotool keydown "$1"
    await "^key down $(key_name "$1")\$" "the window seeing $1 go down"
}
release() {
    xdotool keyup "$1"
    await "^key up $(key_name "$1")\$" "the window seeing $1 go up"
}

# On a machine under heavy load the X server now and then refuses a client at
# the door; a game that ends at once saying it cannot open a window is started
# again, twice at most (a game that never opens one still fails the test).
start_game() {
    local attempt
    for attempt in 1 2 3; do
        run=$(mktemp -d "$work/run.XXXX")
        : >"$run/report"
        [[ -n "$report_fd" ]] && exec {report_fd}<&-
        exec {report_fd}<"$run/report"
        (cd "$run" && CELLDUEL_TEST_REPORT="$run/report" exec "$bin" "$@" --data-dir "$data" \
            >"$run/out" 2>"$run/err") &
        game_pid=$!
        if try_await '^window [0-9]+$' "a window"; then
            wid=${reply#window }
            xdotool windowfocus "$wid" || fail "cannot focus the window"
            await '^focus in$' "the focus"
            return 0
        fi
        wait "$game_pid"
        game_pid=""
        grep -q '^cellduel: cannot open a window' "$run/err" || break
    done
    fail "no cellduel window appeared for: cellduel $*"
}

screenshot() {
    xdotool key F12
    await '^saved ' "a screenshot (F12)" || exit 1
    echo "$run/${reply#saved }"
}

# Player markers are single pixels in colours 106 (player 1) and 114 (player 2)
# drawn on the screen, at columns 90..230 and rows 30..170.
marker_of() {
    local found
    found=$(xwin find "$1" "$2" 90,30,230,170)
    [[ $(wc -l <<<"$found") -eq 1 && -n "$found" ]] || return 1
    echo "$found"
}

await_exit() {
    while kill -0 "$game_pid" 2>/dev/null; do
        time_left || fail "cellduel still runs at the end of the test's time"
        sleep 0.02
    done
    wait "$game_pid"
    status=$?
    game_pid=""
}

result_lines_ok() { grep -Eqz '^Winner : [123]'$'\n''-with [0-9]+ cells!$' "$run/out"; }

start_xvfb
