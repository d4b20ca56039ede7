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
  pics/short pics/tiny pics/long pics/unreadable pics/pipes
for name in vasktitl.pcx vask2.pcx; do
  size=$(stat -c %s "$data/$name")
  : >"pics/empty/$name"
  head -c $((size / 2)) "$data/$name" >"pics/truncated/$name"
  head -c 700 "$data/$name" >"pics/short/$name"
  head -c 1 "$data/$name" >"pics/tiny/$name"
  { cat "$data/$name"; head -c 100000 /dev/zero | tr '\0' '\377'; } >"pics/long/$name"
  mkfifo "pics/pipes/$name" # nobody writes it: reading it must not wait for ever
  cp "$data/$name" "pics/unreadable/$name"
  chmod 000 "pics/unreadable/$name"
done

for row in \
  "missing|No such file or directory" \
  "dirs|Is a directory" \
  "pipes|not a regular file" \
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
  "--dump|paths/readonly-file.png|Permission denied"; do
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
  want "nothing left behind in paths/" test -z "$(find paths -name '*.tmp')"
  want "the pipe is still a pipe" test -p paths/pipe.png
  finish "$option $path"
done

# A trace that fails while it is written: the game is played, then status 1.
if [[ -c /dev/full ]]; then
  run "${game[@]}" --data-dir "$data" --trace /dev/full
  want_status 1
  want_game yes
  want_stderr "cellduel: /dev/full: No space left on device"
  finish "--trace /dev/full"
else
  skip "--trace /dev/full" "no /dev/full"
fi

# A dump that fails while it is written (files limited to 2 KiB) leaves the old
# file as it was and no temporary file beside it.
small_files() { (trap '' XFSZ && ulimit -f 2 && exec "$@"); }
echo "the picture of an earlier game" >dump-fails.png
run small_files "${game[@]}" --data-dir "$data" --dump dump-fails.png
want_status 1
want_game yes
want_stderr "cellduel: dump-fails.png: File too large"
want "the old dump-fails.png is untouched" grep -qx "the picture of an earlier game" dump-fails.png
want "no dump-fails.png.tmp" test ! -e dump-fails.png.tmp
finish "--dump that fails while written"

# A dump through a symbolic link replaces the file it points to, not the link.
echo "the picture of an earlier game" >dump-target.png
ln -s dump-target.png dump-link.png
run "${game[@]}" --data-dir "$data" --dump dump-link.png
want_status 0
want_game yes
want_stderr ""
want "dump-link.png is still a link" test -L dump-link.png
want "dump-target.png is a PNG" is_png dump-target.png
want "no temporary file left" test -z "$(find . -maxdepth 1 -name '*.tmp')"
finish "--dump through a symbolic link"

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
--headless --p2 cpu:9|--p2 takes cpu or cpu:LEVEL (LEVEL 1..5), not 'cpu:9'
--headless --p1 robot|--p1 takes cpu or cpu:LEVEL (LEVEL 1..5), not 'robot'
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
