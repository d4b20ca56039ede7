#!/usr/bin/env bash
# Every bad input the game can be given, and what each must get: pictures that
# cannot be read or are cut short, trace and dump paths that cannot be written,
# odd time limits, malformed scripts and command lines. No case may crash: the
# exit status is 0, 1 or 2, never a signal or a sanitizer report.
#   bad_inputs.sh CELLDUEL DATA_DIR
set -uo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: bad_inputs.sh CELLDUEL DATA_DIR" >&2
  exit 2
fi
bin=$(realpath "$1") data=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-bad-inputs-XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
# The settings the window reads live here, never in the user's own home: a
# first run writes them (and says so), which would change what stderr shows.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/cellduel" && : >"$XDG_CONFIG_HOME/cellduel/cellduel.ini"

# A sanitizer report must show as a signal, not as an ordinary exit status 1.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}abort_on_error=1:print_stacktrace=1"

# Permissions do not stop root: run as root, the unreadable and unwritable
# cases are played as "nobody" when that user can run the game, else skipped.
as_user=()
permissions=true
if [[ $(id -u) -eq 0 ]]; then
  permissions=false
  chmod 755 "$work"
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  if command -v setpriv >/dev/null && "${nobody[@]}" "$bin" --version >/dev/null 2>&1; then
    as_user=("${nobody[@]}")
    permissions=true
  fi
fi

passed=0 failed=0 skipped=0
problems=()

# run COMMAND...: runs it with its output in $work/out and $work/err.
run() {
  problems=()
  "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if ((status > 2)); then
    problems+=("exit status $status: a signal or a sanitizer report")
  fi
  if grep -qE 'Sanitizer|runtime error:' "$work/err"; then
    problems+=("a sanitizer report on stderr")
  fi
}

# Assertions on the last run.
want_status() { ((status == $1)) || problems+=("exit status $status, not $1"); }
# yes: a game was played (its result is on stdout); no: the run stopped before one.
want_game() {
  local played=no
  grep -q '^Winner : ' "$work/out" && played=yes
  [[ $played == "$1" ]] || problems+=("game played: $played, not $1")
}
# The whole of stderr, exactly.
want_stderr() {
  local err
  err=$(<"$work/err")
  [[ $err == "$1" ]] || problems+=("stderr is '$err', not '$1'")
}
# The whole of stderr, as an extended regular expression.
want_stderr_like() {
  local err
  err=$(<"$work/err")
  [[ $err =~ ^$1$ ]] || problems+=("stderr '$err' does not match '$1'")
}
# The last trace line's frame and elapsed seconds.
want_last_frame() {
  local last
  last=$(tail -n 1 "$1" 2>/dev/null | cut -d' ' -f1,2)
  [[ $last == "$2" ]] || problems+=("last trace line starts '$last', not '$2'")
}
want() { "${@:2}" || problems+=("$1"); }

finish() {
  if ((${#problems[@]} == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1"
    printf '    %s\n' "${problems[@]}"
  fi
}
skip() {
  skipped=$((skipped + 1))
  echo "skip $1: $2"
}

is_png() { [[ $(head -c 8 "$1" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]; }

game=("$bin" 2 --headless)

# --- Pictures ------------------------------------------------------------------
# Each directory holds both pictures in one bad form; the game plays on.
mkdir -p pics/missing pics/dirs/vasktitl.pcx pics/dirs/vask2.pcx pics/empty pics/truncated \
  pics/short pics/tiny pics/long pics/unreadable pics/pipes pics/devices
for name in vasktitl.pcx vask2.pcx; do
  size=$(stat -c %s "$data/$name")
  : >"pics/empty/$name"
  head -c $((size / 2)) "$data/$name" >"pics/truncated/$name"
  head -c 700 "$data/$name" >"pics/short/$name"
  head -c 1 "$data/$name" >"pics/tiny/$name"
  { cat "$data/$name"; head -c 100000 /dev/zero | tr '\0' '\377'; } >"pics/long/$name"
  mkfifo "pics/pipes/$name" # nobody writes it: reading it must not wait for ever
  ln -s /dev/zero "pics/devices/$name" # as a link to a terminal would be, were there one
  cp "$data/$name" "pics/unreadable/$name"
  chmod 000 "pics/unreadable/$name"
done

for row in \
  "missing|No such file or directory" \
  "dirs|Is a directory" \
  "pipes|not a regular file" \
  "devices|not a regular file" \
  "unreadable|Permission denied" \
  "empty|" "truncated|" "short|" "tiny|" "long|"; do
  dir=${row%%|*} reason=${row#*|}
  user=()
  if [[ $dir == unreadable ]]; then
    if ! $permissions; then
      skip "pictures $dir" "root reads a file of mode 000, and nobody cannot run the game"
      continue
    fi
    user=("${as_user[@]}")
  fi
  : >"$dir.trace"
  chmod 666 "$dir.trace"
  run "${user[@]}" "${game[@]}" --data-dir "pics/$dir" --trace "$dir.trace"
  want_status 0
  want_game yes
  if [[ -n $reason ]]; then
    want_stderr "cellduel: pics/$dir/vasktitl.pcx: $reason"$'\n'"cellduel: pics/$dir/vask2.pcx: $reason"
  else
    want_stderr ""
  fi
  want_last_frame "$dir.trace" "frame=$(($(wc -l <"$dir.trace") - 1)) elapsed=3"
  finish "pictures $dir"
done

# --- Trace and dump paths --------------------------------------------------------
# A path that cannot be written stops the run before the game, with status 2.
mkdir -p paths/dir paths/readonly
mkfifo paths/pipe.png
echo "an older picture" >paths/readonly-file.png
chmod 444 paths/readonly-file.png
chmod 555 paths/readonly
for row in \
  "--trace|/nonexistent/dir/x|No such file or directory" \
  "--trace|paths/dir|Is a directory" \
  "--trace|paths/readonly/x.trace|Permission denied" \
  "--dump|/nonexistent/dir/x.png|No such file or directory" \
  "--dump|paths/dir|Is a directory" \
  "--dump|paths/dir/|Is a directory" \
  "--dump|paths/pipe.png|not a regular file" \
  "--dump|paths/readonly/x.png|Permission denied" \
  "--dump|paths/readonly-file.png|Permission denied" \
  "--record|/nonexistent/dir/x.demo|No such file or directory" \
  "--record|paths/dir|Is a directory" \
  "--record|/dev/null|not a regular file" \
  "--record|paths/pipe.png|not a regular file" \
  "--record|paths/readonly/x.demo|Permission denied"; do
  IFS='|' read -r option path reason <<<"$row"
  user=()
  if [[ $reason == "Permission denied" ]]; then
    if ! $permissions; then
      skip "$option $path" "root writes anywhere, and nobody cannot run the game"
      continue
    fi
    user=("${as_user[@]}")
  fi
  run "${user[@]}" "${game[@]}" --data-dir "$data" "$option" "$path"
  want_status 2
  want_game no
  want_stderr "cellduel: $path: $reason"
  want "nothing left behind in paths/" test -z "$(find paths -name '.cellduel-*')"
  want "the pipe is still a pipe" test -p paths/pipe.png
  finish "$option $path"
done

# --- Outputs: every one attempted, none replacing another or an input -----------
# Each row: NAME|HOW|SETUP|ARGS|STATUS|GAME|STDERR|CHECK, played in a fresh
# directory. HOW runs the command (a function below); SETUP and CHECK are shell
# commands (CHECK must succeed); ARGS are split at blanks, with DATA the
# pictures' directory and LONG a file name of 254 bytes; GAME is yes, no or -
# (stdout is elsewhere); STDERR is the whole of stderr, lines joined by \n,
# with BIN the program; a leading ~ makes it an extended regular expression.
plain() { "$@"; }
small_files() { (ulimit -f 2 && exec "$@"); } # the game itself ignores SIGXFSZ
small_memory() { (ulimit -v 40000 && exec "$@"); }
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$@"; }
own_settings() { XDG_CONFIG_HOME=$PWD/cfg no_display "$@"; } # the settings in ./cfg/cellduel
stdout_to_file() { "$@" >result.txt; }
stdout_full() { "$@" >/dev/full; }
stdout_closed() { "$@" >&-; }
stderr_closed() { "$@" 2>&-; }
into_head() { # the trace and the result into a pipe that closes after a line
  "$@" | head -n 1 >/dev/null
  return "${PIPESTATUS[0]}"
}
# SIGNAL once the first trace line has come through trace.fifo; the trace the
# game wrote is kept in trace.copy.
signalled() {
  local signal=$1 pid line
  shift
  mkfifo trace.fifo
  "$@" --trace trace.fifo &
  pid=$!
  { IFS= read -r line && echo "$line" && kill -"$signal" "$pid" && cat; } <trace.fifo >trace.copy
  wait "$pid"
}
sigterm() { signalled TERM "$@"; }
sighup() { signalled HUP "$@"; }
# Every line a whole trace line, and at least one of them.
complete_trace() {
  [[ -s $1 ]] && ! grep -qvE '^frame=[0-9]+ elapsed=-?[0-9]+ p1=[0-9,-]+ p2=[0-9,-]+ tally=[0-9,]+ arena=[0-9a-f]{8} fb=[0-9a-f]{8} dac=[0-9a-f]{8} screen=[0-9a-f]{8}$' "$1"
}
# A trace, then the result lines after it, in one file.
trace_then_result() {
  [[ $(tail -n 2 "$1" | head -n 1) == "Winner : "* ]] && head -n -2 "$1" >trace.part &&
    complete_trace trace.part
}
no_temporary() { test -z "$(find . -name '.cellduel-*')"; }
sanitized=false
grep -q __asan_init "$bin" && sanitized=true
long=$(printf 'a%.0s' {1..250}).png
python3 -c 'import sys; sys.stdout.write("".join("at %d down w\n" % i for i in range(400000)))' \
  >many-lines.script

while IFS='|' read -r name how setup args want_code played err check; do
  [[ -z $name ]] && continue
  if [[ $how == small_memory ]] && $sanitized; then
    skip "outputs: $name" "the sanitizers reserve more address space than the limit"
    continue
  fi
  rm -rf "$work/outs" && mkdir "$work/outs" && cd "$work/outs" || exit 2
  ln -s ../many-lines.script .
  eval "$setup"
  args=${args//DATA/$data}
  read -r -a words <<<"${args//LONG/$long}"
  run "$how" "$bin" "${words[@]}"
  want_status "$want_code"
  [[ $played == - ]] || want_game "$played"
  err=${err//BIN/$bin}
  if [[ $err == "~"* ]]; then
    want_stderr_like "${err#\~}"
  else
    want_stderr "$(printf '%b' "$err")"
  fi
  want "$check" bash -c "$(declare -f complete_trace trace_then_result no_temporary is_png); $check"
  cd "$work" || exit 2
  finish "outputs: $name"
done <<'EOF'
every output attempted|plain|:|2 --headless --data-dir DATA --trace /dev/full --dump x.png|1|yes|cellduel: /dev/full: No space left on device|is_png x.png
trace and dump one file|plain|:|2 --headless --data-dir DATA --trace same --dump ./same|2|no|cellduel: ./same: --dump names the same file as --trace|test ! -e same
trace and dump one file, through a link|plain|echo old >t; ln -s t link|2 --headless --data-dir DATA --trace t --dump link|2|no|cellduel: link: --dump names the same file as --trace|grep -qx old t
trace and dump one file, a hard link|plain|echo old >t; ln t hard|2 --headless --data-dir DATA --trace hard --dump t|2|no|cellduel: t: --dump names the same file as --trace|grep -qx old t
trace over the script|plain|echo 'at 0 down w' >s|2 --headless --data-dir DATA --script s --trace ./s|2|no|cellduel: ./s: --trace names the same file as --script|grep -qx 'at 0 down w' s
dump over the script, spelled otherwise|plain|mkdir d; echo 'at 0 down w' >d/s|2 --headless --data-dir DATA --script d/s --dump d/../d/s|2|no|cellduel: d/../d/s: --dump names the same file as --script|grep -qx 'at 0 down w' d/s
dump over the file that is stdout|stdout_to_file|:|2 --headless --data-dir DATA --dump /dev/stdout|2|-|cellduel: /dev/stdout: --dump names the same file as the standard output|test ! -s result.txt
trace into the file that is stdout|stdout_to_file|:|2 --headless --data-dir DATA --trace /dev/stdout|0|-||trace_then_result result.txt
no display: nothing created or truncated|no_display|echo old >t|2 --data-dir DATA --trace t --dump d.png|1|no|~cellduel: cannot open a window \(.*\)\.[[:space:]]Run 'BIN --headless' to play a scripted game without one\.|grep -qx old t && test ! -e d.png && no_temporary
dump through a dangling link|plain|ln -s made.png link.png|2 --headless --data-dir DATA --dump link.png|0|yes||test -L link.png && is_png made.png
a dump name of 254 bytes|plain|:|2 --headless --data-dir DATA --dump LONG|0|yes||is_png a*.png && no_temporary
file size limit|small_files|echo old >t; echo old >d.png|2 --headless --data-dir DATA --trace t --dump d.png|1|yes|cellduel: t: File too large\ncellduel: d.png: File too large|grep -qx old t && grep -qx old d.png && no_temporary
a trace pipe that closes|into_head|:|2 --headless --data-dir DATA --fps 1000 --trace /dev/stdout --dump d.png|1|-|cellduel: /dev/stdout: Broken pipe\ncellduel: standard output: Broken pipe|is_png d.png
SIGTERM during play|sigterm|:|2147483647 --headless --data-dir DATA --dump d.png|0|yes||complete_trace trace.copy && is_png d.png
SIGHUP during play|sighup|:|2147483647 --headless --data-dir DATA --dump d.png|0|yes||complete_trace trace.copy && is_png d.png
a full stdout|stdout_full|:|2 --headless --data-dir DATA|1|-|cellduel: standard output: No space left on device|:
a closed stdout, with a trace|stdout_closed|:|2 --headless --data-dir DATA --trace t|1|-|cellduel: standard output: Bad file descriptor|complete_trace t
a closed stderr, pictures missing|stderr_closed|:|2 --headless --data-dir nowhere --trace t|0|yes||complete_trace t
--help into a full stdout|stdout_full|:|--help|1|-|cellduel: standard output: No space left on device|:
--version into a closed stdout|stdout_closed|:|--version|1|-|cellduel: standard output: Bad file descriptor|:
a script too large to hold|small_memory|:|2 --headless --data-dir DATA --script many-lines.script|2|no|cellduel: many-lines.script: script too large to hold in memory|:
record over the settings file|no_display|echo '[display]' >my.ini|2 --data-dir DATA --config my.ini --record ./my.ini|2|no|cellduel: ./my.ini: --record names the same file as --config|grep -qx '\[display\]' my.ini
dump over the default settings file|own_settings|mkdir -p cfg/cellduel; echo '[display]' >cfg/cellduel/cellduel.ini|2 --data-dir DATA --dump cfg/cellduel/cellduel.ini|2|no|cellduel: cfg/cellduel/cellduel.ini: --dump names the same file as the settings file|grep -qx '\[display\]' cfg/cellduel/cellduel.ini
trace over a picture in use|plain|mkdir pics; cp "$data"/*.pcx pics/; cp pics/vask2.pcx kept.pcx|2 --headless --data-dir pics --trace pics/vask2.pcx|2|no|cellduel: pics/vask2.pcx: --trace names the same file as the picture vask2.pcx|cmp -s pics/vask2.pcx kept.pcx
record over a picture, through a link|plain|mkdir pics; cp "$data"/*.pcx pics/; cp pics/vasktitl.pcx kept.pcx; ln -s pics/vasktitl.pcx title.demo|2 --headless --data-dir pics --record title.demo|2|no|cellduel: title.demo: --record names the same file as the picture vasktitl.pcx|cmp -s pics/vasktitl.pcx kept.pcx
record and trace one file|plain|:|2 --headless --data-dir DATA --trace t --record ./t|2|no|cellduel: ./t: --record names the same file as --trace|test ! -e t
net log over the script|plain|echo 'at 0 down w' >s|--host --headless --data-dir DATA --script s --net-log ./s|2|no|cellduel: ./s: --net-log names the same file as --script|grep -qx 'at 0 down w' s
net log and record one file|plain|echo old >same|--join 127.0.0.1 --headless --data-dir DATA --record same --net-log ./same|2|no|cellduel: ./same: --net-log names the same file as --record|grep -qx old same
net log into a missing directory|plain|:|--host --headless --data-dir DATA --net-log nowhere/log|2|no|cellduel: nowhere/log: No such file or directory|test ! -e nowhere
net log onto a device|plain|:|--host --headless --data-dir DATA --net-log /dev/full|2|no|cellduel: /dev/full: not a regular file|:
record through a dangling link|plain|ln -s made.demo link.demo|2 --headless --data-dir DATA --record link.demo|0|yes||test -L link.demo && grep -q '^end ' made.demo && no_temporary
record that fails while written|small_files|echo old >r.demo|2 --headless --data-dir DATA --record r.demo|1|yes|cellduel: r.demo: File too large|grep -qx old r.demo && no_temporary
a settings file that is a pipe|no_display|mkfifo pipe.ini|2 --data-dir DATA --config pipe.ini|1|no|~cellduel: pipe\.ini: not a regular file; the defaults stand[[:space:]]cellduel: cannot open a window .*|test -p pipe.ini
a long demo check stopped by SIGTERM|sigterm|"$bin" 150 --headless --data-dir "$data" --record long.demo >/dev/null 2>&1|--headless --data-dir DATA --play long.demo|1|-||grep -Eq '^demo long.demo: stopped by a signal at frame [0-9]+ of [0-9]+, checked that far$' ../out && complete_trace trace.copy
EOF
rm -f many-lines.script

# --- LIMIT -----------------------------------------------------------------------
# At 2 frames a second elapsed grows by half a second a frame, and the last
# frame is the one where it first exceeds the limit: it shows LIMIT + 1. A huge
# limit plays until Escape at frame 150: the last traced frame is 149.
printf 'fps 2\nat 150 down esc\n' >limit.script
for row in \
  "|61" "-|61" "+|61" "  7|8" $'\t7|8' "7x|8" "+7|8" "2|3" "1|61" "0|61" "-5|61" "-7x|61" \
  "x7|61" "0x10|61" "2147483647|esc" "2147483648|esc" "4294967298|esc" \
  "99999999999999999999999999|esc" "-2147483648|61" "-4294967294|61" \
  "-99999999999999999999999999|61"; do
  limit=${row%|*} last=${row##*|}
  run "$bin" "$limit" --headless --data-dir "$data" --script limit.script --trace limit.trace
  want_status 0
  want_game yes
  want_stderr ""
  if [[ $last == esc ]]; then
    want_last_frame limit.trace "frame=149 elapsed=74"
  else
    want_last_frame limit.trace "frame=$(($(wc -l <limit.trace) - 1)) elapsed=$last"
  fi
  finish "LIMIT '$limit'"
done
# Only the first positional argument is the limit.
run "$bin" 7 9 --headless --data-dir "$data" --script limit.script --trace limit.trace
want_status 0
want_last_frame limit.trace "frame=$(($(wc -l <limit.trace) - 1)) elapsed=8"
finish "LIMIT '7' then '9'"

# --- Scripts ---------------------------------------------------------------------
# Every malformed statement: "FILE:LINE: what is wrong" and status 2 before the game.
while IFS='|' read -r text line message; do
  [[ -z $text ]] && continue
  printf '%b' "$text" >bad.script
  run "${game[@]}" --data-dir "$data" --script bad.script
  want_status 2
  want_game no
  want_stderr "bad.script:$line: $message"
  finish "script '$text'"
done <<'EOF'
jump 5\n|1|unknown statement 'jump'
\n# a comment\n  fps\n|3|'fps' needs exactly one number
fps 1 2\n|1|'fps' needs exactly one number
fps 0\n|1|bad fps '0' (1..1000)
fps 1001\n|1|bad fps '1001' (1..1000)
fps 0x\n|1|bad fps '0x' (1..1000)
fps 3.5\n|1|bad fps '3.5' (1..1000)
start-tick\n|1|'start-tick' needs exactly one number
start-tick 4294967296\n|1|bad start-tick '4294967296' (0..4294967295)
start-tick -1\n|1|bad start-tick '-1' (0..4294967295)
title\n|1|expected 'down KEY' or 'up KEY'
title byte 5\n|1|unknown event 'byte' (down or up)
title down\n|1|'down' needs a key
title up\n|1|'up' needs a key
title down space now\n|1|unexpected 'now' at the end of the line
title down 0\n|1|unknown key '0' (a scan code 1..127 or a key name)
title down 128\n|1|unknown key '128' (a scan code 1..127 or a key name)
title down shift\n|1|unknown key 'shift' (a scan code 1..127 or a key name)
title down w\ntitle up w\n|2|the title lines never press space (add 'title down space')
at\n|1|'at' needs a frame number
at -1 down w\n|1|bad frame '-1' (0..4294967295)
at 4294967296 down w\n|1|bad frame '4294967296' (0..4294967295)
at 5 down w\nat 4 up w\n|2|frame 4 comes after frame 5 (at lines go in frame order)
at 0\n|1|expected 'down KEY', 'up KEY' or 'byte N'
at 0 press w\n|1|unknown event 'press' (down, up or byte)
at 0 byte\n|1|'byte' needs a byte
at 0 byte 256\n|1|bad byte '256' (0..255)
at 0 byte 0x100\n|1|bad byte '0x100' (0..255)
at 0 down w extra\n|1|unexpected 'extra' at the end of the line
at 0 down w\x01\n|1|not a line of text (control character 1)
at 0 down w\x00\n|1|not a line of text (control character 0)
at 0 down w\rat 1 up w\n|1|not a line of text (control character 13)
\xff\xfe\n|1|unknown statement '??'
thisisaverylongstatementname\n|1|unknown statement 'thisisaverylongstatement...'
EOF

# Scripts that are well formed however they look: the game is played.
for row in \
  "empty|" \
  "comments only|# nothing\n\n   # at all\n" \
  "CRLF line ends|at 0 down w\r\nat 3 up w\r\n" \
  "no final line end|at 0 down w" \
  "tabs and a comment after a control character|\tat 0\tdown\tw # \x01\x02\n"; do
  name=${row%%|*}
  printf '%b' "${row#*|}" >good.script
  run "${game[@]}" --data-dir "$data" --script good.script
  want_status 0
  want_game yes
  want_stderr ""
  finish "script: $name"
done

# An enormous line: 10 MB in one statement, and 10 MB of blanks in a good one.
python3 -c 'import sys; sys.stdout.write("x" * 10_000_000 + "\n")' >huge.script
run "${game[@]}" --data-dir "$data" --script huge.script
want_status 2
want_game no
want_stderr "huge.script:1: unknown statement 'xxxxxxxxxxxxxxxxxxxxxxxx...'"
finish "script: a 10 MB statement"
python3 -c 'import sys; sys.stdout.write("at 0 down w" + " " * 10_000_000 + "\nat 1 up w\n")' >huge.script
run "${game[@]}" --data-dir "$data" --script huge.script
want_status 0
want_game yes
want_stderr ""
finish "script: a 10 MB line of blanks"

# Binary files: the same bytes on every run.
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(4096))' >binary.script
run "${game[@]}" --data-dir "$data" --script binary.script
want_status 2
want_game no
want_stderr_like "binary\.script:[0-9]+: [[:print:]]+"
finish "script: random bytes"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(128, 256)) * 32)' >binary.script
run "${game[@]}" --data-dir "$data" --script binary.script
want_status 2
want_game no
want_stderr "binary.script:1: unknown statement '????????????????????????...'"
finish "script: bytes 128..255"

# Scripts that cannot be read.
mkdir script-dir
truncate -s 65M big.script
cp limit.script unreadable.script
chmod 000 unreadable.script
for row in \
  "missing.script|No such file or directory" \
  "script-dir|Is a directory" \
  "big.script|script larger than 64 MiB" \
  "unreadable.script|Permission denied"; do
  path=${row%%|*} reason=${row#*|}
  user=()
  if [[ $path == unreadable.script ]]; then
    if ! $permissions; then
      skip "script $path" "root reads a file of mode 000, and nobody cannot run the game"
      continue
    fi
    user=("${as_user[@]}")
  fi
  run "${user[@]}" "${game[@]}" --data-dir "$data" --script "$path"
  want_status 2
  want_game no
  want_stderr "cellduel: $path: $reason"
  finish "script $path"
done
rm -f big.script

# --- Demos (--play FILE) -----------------------------------------------------------
# A demo of a short game, and every way one can be bad: "FILE:LINE: what is
# wrong" (or the file and the reason), status 2, before anything is played or
# checked, in the window as headless. A good one checks; another game and
# other pictures are named; --record and --trace never replace the demo played.
"${game[@]}" --data-dir "$data" --record good.demo >/dev/null 2>&1
lines=$(wc -l <good.demo)
head -n $((lines - 1)) good.demo >cut.demo
head -c $(($(stat -c %s good.demo) / 2)) good.demo >cut-mid.demo
sed 's/^cellduel-demo 1$/cellduel-demo 2/' good.demo >newer.demo
sed 's/^check 3 [0-9a-f]*/check 3 zz/' good.demo >corrupt.demo
printf 'at 0 down w\n' >foreign.demo
sed 's/^title \([0-9]*\) down space$/title \1 down w/' good.demo >no-space.demo
sed 's/^title [0-9]* down space$/title 4294967295 down space/' good.demo >slow-title.demo
title_line=$(grep -n '^title [0-9]* down space$' good.demo | cut -d: -f1)
mkdir demo-dir
check_line=$(grep -n '^check 3 ' good.demo | cut -d: -f1)
for row in \
  "cut.demo|$((lines - 1))|the demo stops before its 'end' line (cut off?)" \
  "newer.demo|2|demo format 2 is newer than this cellduel reads (1)" \
  "corrupt.demo|$check_line|bad state hash 'zz'" \
  "foreign.demo|1|not a cellduel demo (its first line is not 'cellduel-demo N')" \
  "no-space.demo|$title_line|the title lines never press space (the game could never leave its title)" \
  "slow-title.demo|$title_line|title hand-off '4294967295' is more than a title wait ever reaches (0..16777215)" \
  "missing.demo||No such file or directory" \
  "demo-dir||Is a directory"; do
  IFS='|' read -r path line message <<<"$row"
  for mode in headless window; do
    extra=(--headless)
    [[ $mode == window ]] && extra=()
    rm -f demo.trace
    run env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --data-dir "$data" "${extra[@]}" --play "$path" \
      --trace demo.trace
    want_status 2
    want_game no
    if [[ -n $line ]]; then
      want_stderr "$path:$line: $message"
    else
      want_stderr "cellduel: $path: $message"
    fi
    want "nothing checked or written" bash -c "! grep -q '^demo ' '$work/out' && test ! -e demo.trace"
    finish "demo $path ($mode)"
  done
done
# Cut in the middle of a line: refused with the line, whatever it says there.
run "$bin" --headless --data-dir "$data" --play cut-mid.demo
want_status 2
want_stderr_like "cut-mid\.demo:[0-9]+: [[:print:]]+"
finish "demo cut in the middle of a line"

grep -v '^at 0\.0 up space$' good.demo >other.demo
# Space down and up at one hand-off: the title never sees it, and would wait for ever.
sed 's/^\(title [0-9]*\) down space$/\1 down space\n\1 up space/' good.demo >unseen-space.demo
mkdir other-pics && cp "$data"/*.pcx other-pics/ &&
  printf '\001' | dd of=other-pics/vask2.pcx bs=1 seek=9000 conv=notrunc 2>/dev/null
cp good.demo kept.demo
while IFS='|' read -r name args code out_line err_line; do
  [[ -z $name ]] && continue
  read -r -a words <<<"${args//DATA/$data}"
  run "$bin" --headless "${words[@]}"
  want_status "$code"
  want_stderr "$err_line"
  [[ -n $out_line ]] && want "the verdict" grep -Eqx "$out_line" "$work/out"
  want "the demo played is left alone" cmp -s good.demo kept.demo
  finish "demo: $name"
done <<'EOF'
a good demo checks|--data-dir DATA --play good.demo|0|demo good\.demo: [0-9]+ frames identical|
another game|--data-dir DATA --play other.demo|1|demo other\.demo: diverges at frame 0 \(machine\)|
a space the title never sees|--data-dir DATA --play unseen-space.demo|1|demo unseen-space\.demo: diverges at frame 0 \(title\)|
other pictures|--data-dir other-pics --play good.demo|1|demo good\.demo: diverges at frame 0 \(screen\)|cellduel: good.demo: made with another vask2.pcx than this one
record over the demo played|--data-dir DATA --play good.demo --record ./good.demo|2||cellduel: ./good.demo: --record names the same file as --play
trace over the demo played|--data-dir DATA --play good.demo --trace good.demo|2||cellduel: good.demo: --trace names the same file as --play
EOF
"${game[@]}" --data-dir "$data" --record again.demo >/dev/null 2>&1
want "the same scripted game gives the same demo" cmp -s good.demo again.demo
finish "demos: the same game, the same demo"
# --chart DEMO OUT.png: the chart of a good demo is a PNG; a bad demo is
# refused as --play refuses it; a picture that cannot be written is named.
run "$bin" --data-dir "$data" --chart good.demo chart.png
want_status 0
want_stderr ""
want "a PNG of 640 x 360" python3 -c "import struct,sys; d=open('chart.png','rb').read(24); sys.exit(d[:8] != b'\\x89PNG\\r\\n\\x1a\\n' or struct.unpack('>II', d[16:24]) != (640, 360))"
want "the demo is left alone" cmp -s good.demo kept.demo
finish "chart of a good demo"
for row in \
  "cut.demo|chart.png|2|cut.demo:$((lines - 1)): the demo stops before its 'end' line (cut off?)" \
  "missing.demo|chart.png|2|cellduel: missing.demo: No such file or directory" \
  "good.demo|/nonexistent/dir/c.png|1|cellduel: /nonexistent/dir/c.png: No such file or directory"; do
  IFS='|' read -r path out code message <<<"$row"
  run "$bin" --data-dir "$data" --chart "$path" "$out"
  want_status "$code"
  want_stderr "$message"
  finish "chart of $path into $out"
done
rm -rf demo-dir other-pics

# --- Every other file read: the same reader, the same refusals --------------------
# Scripts of the tournament and net logs of --net-verify that are no regular
# file are refused without waiting on a pipe or reading a device without end.
tournament=$(dirname "$bin")/cellduel-tournament
mkfifo reader.fifo
mkdir reader-dir
printf 'at 0 byte 0x100\n' >bad.script
while IFS='|' read -r name command code err; do
  [[ -z $name ]] && continue
  read -r -a words <<<"${command//DATA/$data}"
  words=("${words[@]/#TOURNAMENT/$tournament}")
  words=("${words[@]/#BIN/$bin}")
  run "${words[@]}"
  want_status "$code"
  want_stderr "$err"
  finish "reader: $name"
done <<'EOF'
a tournament script that is a pipe|TOURNAMENT --games 2 --limit 2 --data-dir DATA script:reader.fifo idle|2|cellduel-tournament: reader.fifo: not a regular file
a tournament script that is a device|TOURNAMENT --games 2 --limit 2 --data-dir DATA idle script:/dev/zero|2|cellduel-tournament: /dev/zero: not a regular file
a tournament script that is a directory|TOURNAMENT --games 2 --limit 2 --data-dir DATA script:reader-dir idle|2|cellduel-tournament: reader-dir: Is a directory
a tournament script that is missing|TOURNAMENT --games 2 --limit 2 --data-dir DATA script:missing.script idle|2|cellduel-tournament: missing.script: No such file or directory
a bad tournament script|TOURNAMENT --games 2 --limit 2 --data-dir DATA script:bad.script idle|2|bad.script:1: bad byte '0x100' (0..255)
a net log that is a pipe|BIN --net-verify reader.fifo --data-dir DATA|1|cellduel: reader.fifo: not a regular file
a net log that is a device|BIN --net-verify /dev/zero --data-dir DATA|1|cellduel: /dev/zero: not a regular file
a net log that is a directory|BIN --net-verify reader-dir --data-dir DATA|1|cellduel: reader-dir: Is a directory
EOF
rm -rf reader.fifo reader-dir bad.script

# --- The rest of the command line ------------------------------------------------
usage="Try 'cellduel --help' for more information."
while IFS='|' read -r args message; do
  [[ -z $args ]] && continue
  read -r -a words <<<"$args"
  run "$bin" "${words[@]}"
  want_status 2
  want_game no
  want_stderr "cellduel: $message"$'\n'"$usage"
  finish "command line '$args'"
done <<'EOF'
--bogus|unknown option --bogus
--fps 1001|--fps takes a number 0..1000, not '1001'
--fps=-1|--fps takes a number 0..1000, not '-1'
--fps abc|--fps takes a number 0..1000, not 'abc'
--headless --fps 0|--fps takes a number 1..1000 with --headless
--timedemo --fps=0|--fps takes a number 1..1000 with --headless
--scale 0|--scale takes a number 1..16, not '0'
--scale 17|--scale takes a number 1..16, not '17'
--headless --script|option --script needs a value
--script x.script|--script needs --headless
--headless --trace=|option --trace needs a non-empty value
--headless --dump=|option --dump needs a non-empty value
--help=yes|option --help takes no value
--chart good.demo|--chart takes a demo and a picture: --chart DEMO OUT.png
--headless --play a.demo --p2 cpu|--p1 and --p2 with --play choose who plays after a take-over (T) in the window; a headless check plays the demo's own keys
--chart a.demo b.png --headless|--chart goes alone: it plays the demo for its chart, nothing else
--headless --p2 cpu:9|--p2 takes cpu or cpu:LEVEL (LEVEL 1..6), not 'cpu:9'
--headless --p1 robot|--p1 takes cpu or cpu:LEVEL (LEVEL 1..6), not 'robot'
--headless --p3 cpu|unknown option --p3 (the sides are --p1 and --p2)
--headless --p1|option --p1 needs a value
EOF

# A side that the script drives cannot be the computer's too; the other side can.
printf 'at 3 down left\nat 5 up left\n' >"$work/left.script"
run "${game[@]}" --data-dir "$data" --script "$work/left.script" --p1 cpu
want_status 2
want_game no
want_stderr "cellduel: --p1 cpu: the script $work/left.script presses player 1's keys; a side is the computer's or the script's"$'\n'"$usage"
finish "--p1 cpu with a script that drives player 1"
run "${game[@]}" --data-dir "$data" --script "$work/left.script" --p2 cpu:1
want_status 0
want_game yes
finish "--p2 cpu:1 with a script that drives player 1"

echo "bad inputs: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
