#!/usr/bin/env bash
# Network games between two cellduel processes on 127.0.0.1, headless, with
# scripted keys, in real time (each a few seconds):
#   ipv6        a short game over ::1 ("--join [::1]:PORT")
#   agree       both end normally; both net logs hold the same confirmed frames,
#               inputs and hashes, and each equals its offline playback; both
#               demos (--record) are the same file and play back identically
#   repair      a state bit flipped on the joiner (--test-flip-frame) is found
#               and repaired: logged with the frame on both sides, the logs
#               agree again from the repair on, and --net-verify checks both
#               (the repaired frames from the state taken)
#   pictures    different pictures on the joiner: the joiner is refused, saying
#               why; the host says so and goes on waiting
#   stop, term  the joiner stopped (SIGSTOP) for 5 seconds, or leaving on SIGTERM:
#               both sides end at the same frame, with the same result and the
#               same demo, and neither calls its result provisional
#   silence     the joiner is killed mid-game: the host ends the game after
#               3 seconds of silence, with the result so far and the reason, and
#               its demo plays back to that result
#   tests/net/loopback_duel.sh CELLDUEL DATA_DIR
set -uo pipefail
bin=$1 data=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-loopback-XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [[ -n ${NET_KEEP:-} ]] && cp -r "$work" "$NET_KEEP"; rm -rf "$work"' EXIT
passed=0 failed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
fail() {
  echo "FAIL: $1"
  for f in "$work"/*.err; do echo "--- $f"; tail -n 5 "$f"; done
  failed=$((failed + 1))
}

# Every wait is for a line that a game writes (on stderr, or in its test
# report: CELLDUEL_TEST_REPORT), within one deadline for the whole test.
deadline=$((SECONDS + ${NET_TIMEOUT:-300}))
# await_line FILE REGEX WHAT PID: waits until FILE has a line like REGEX;
# fails the test when the process PID ends first or the deadline passes.
await_line() {
  until grep -Eq "$2" "$1" 2>/dev/null; do
    if ! kill -0 "$4" 2>/dev/null; then
      grep -Eq "$2" "$1" 2>/dev/null && return 0
      echo "FAIL: $3 never came: the game ended first"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "FAIL: $3 never came in the test's time"
      return 1
    fi
    sleep 0.02
  done
}

# A free UDP port of our own for each game: the kernel picks it.
free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

python3 "$here/make_keys.py" 1 400 >"$work/host.script"
python3 "$here/make_keys.py" 2 400 >"$work/joiner.script"

# play NAME LIMIT [joiner options...]: both sides headless; waits for both (at most 60 s).
play() {
  local name=$1 limit=$2
  shift 2
  local port
  port=$(free_port)
  timeout 60 "$bin" "$limit" --headless --host "$port" --data-dir "$data" --script "$work/host.script" \
    --net-log "$work/$name-host.log" --record "$work/$name-host.demo" \
    >"$work/$name-host.out" 2>"$work/$name-host.err" &
  local host_pid=$!
  await_line "$work/$name-host.err" 'waiting for an opponent' "the host of '$name' listening" "$host_pid"
  timeout 60 "$bin" --headless --join "${join_at:-127.0.0.1}:$port" --script "$work/joiner.script" \
    --net-log "$work/$name-joiner.log" "$@" >"$work/$name-joiner.out" 2>"$work/$name-joiner.err" &
  local joiner_pid=$!
  pids=("$host_pid" "$joiner_pid")
  wait "$host_pid"
  host_status=$?
  wait "$joiner_pid"
  joiner_status=$?
  pids=()
}

frames_of() { grep '^frame' "$1"; }

# agree
play agree 3 --data-dir "$data" --record "$work/agree-joiner.demo"
if [[ $host_status -eq 0 && $joiner_status -eq 0 ]] &&
  [[ $(frames_of "$work/agree-host.log" | wc -l) -ge 100 ]] &&
  cmp -s <(frames_of "$work/agree-host.log") <(frames_of "$work/agree-joiner.log") &&
  "$bin" --net-verify "$work/agree-host.log" --data-dir "$data" >/dev/null &&
  "$bin" --net-verify "$work/agree-joiner.log" --data-dir "$data" >/dev/null &&
  grep -q 'mismatches=0 repairs=0' "$work/agree-host.err" &&
  cmp -s "$work/agree-host.out" "$work/agree-joiner.out" && grep -q 'Winner' "$work/agree-host.out" &&
  cmp -s "$work/agree-host.demo" "$work/agree-joiner.demo" &&
  "$bin" --headless --play "$work/agree-host.demo" --data-dir "$data" | grep -q 'frames identical'; then
  ok "agree: $(frames_of "$work/agree-host.log" | wc -l) confirmed frames alike on both sides and offline"
else
  fail "agree (host $host_status, joiner $joiner_status)"
fi

# ipv6: the same over ::1, the joiner naming the host as [::1]:PORT.
join_at='[::1]' play ipv6 2 --data-dir "$data"
if [[ $host_status -eq 0 && $joiner_status -eq 0 ]] &&
  cmp -s <(frames_of "$work/ipv6-host.log") <(frames_of "$work/ipv6-joiner.log") &&
  [[ $(frames_of "$work/ipv6-host.log" | wc -l) -ge 60 ]] && grep -q 'Winner' "$work/ipv6-host.out"; then
  ok "ipv6: $(frames_of "$work/ipv6-host.log" | wc -l) confirmed frames alike over [::1]"
else
  fail "ipv6 (host $host_status, joiner $joiner_status)"
fi

# repair
play repair 4 --data-dir "$data" --test-flip-frame 60
host_frame=$(sed -n 's/.*repaired by sending the host.s state at frame \([0-9]*\).*/\1/p' "$work/repair-host.err" | head -n 1)
joiner_frame=$(sed -n "s/.*took the host's state at frame \([0-9]*\).*/\1/p" "$work/repair-joiner.err" | head -n 1)
if [[ $host_status -eq 0 && $joiner_status -eq 0 && -n $host_frame && $host_frame == "$joiner_frame" ]] &&
  [[ $host_frame -gt 60 && $host_frame -le 95 ]] &&
  cmp -s <(frames_of "$work/repair-host.log" | sed -n "$((host_frame + 1)),\$p") \
    <(frames_of "$work/repair-joiner.log" | sed -n "$((host_frame + 1)),\$p") &&
  cmp -s "$work/repair-host.out" "$work/repair-joiner.out" &&
  "$bin" --net-verify "$work/repair-host.log" --data-dir "$data" >"$work/repair-host.verify" &&
  "$bin" --net-verify "$work/repair-joiner.log" --data-dir "$data" >"$work/repair-joiner.verify" &&
  grep -q "repaired with the host's state at frame $host_frame" "$work/repair-joiner.verify"; then
  ok "repair: flipped after frame 60, repaired at frame $host_frame"
else
  fail "repair (host $host_status, joiner $joiner_status, frames '$host_frame' '$joiner_frame')"
fi

# pictures: the host goes on waiting after the refusal; it is stopped here.
mkdir -p "$work/other"
cp "$data"/*.pcx "$work/other/"
printf '\x00' | dd of="$work/other/vask2.pcx" bs=1 seek=5000 conv=notrunc 2>/dev/null
port=$(free_port)
timeout 60 "$bin" 3 --headless --host "$port" --data-dir "$data" --script "$work/host.script" \
  >/dev/null 2>"$work/pictures-host.err" &
host_pid=$!
pids=("$host_pid")
await_line "$work/pictures-host.err" 'waiting for an opponent' "the host listening" "$host_pid"
timeout 60 "$bin" --headless --join "127.0.0.1:$port" --data-dir "$work/other" \
  --script "$work/joiner.script" >/dev/null 2>"$work/pictures-joiner.err"
joiner_status=$?
kill -0 "$host_pid" 2>/dev/null
host_waiting=$?
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
pids=()
if [[ $joiner_status -eq 1 && $host_waiting -eq 0 ]] &&
  grep -q 'refused a player: it runs different pictures.*still waiting' "$work/pictures-host.err" &&
  grep -q 'the host refused the game: it runs different pictures' "$work/pictures-joiner.err"; then
  ok "pictures: the joiner refused with the reason; the host went on waiting"
else
  fail "pictures (joiner $joiner_status, host still waiting: $host_waiting)"
fi

# stop, term: a game of 30 s, the joiner stopped for 5 s or sent SIGTERM once
# a second of it is confirmed; both sides must end alike.
for how in stop term; do
  port=$(free_port)
  CELLDUEL_TEST_REPORT="$work/$how-host.report" timeout 60 "$bin" 30 --headless --host "$port" \
    --data-dir "$data" --script "$work/host.script" --record "$work/$how-host.demo" \
    >"$work/$how-host.out" 2>"$work/$how-host.err" &
  host_pid=$!
  await_line "$work/$how-host.err" 'waiting for an opponent' "the host listening" "$host_pid"
  # The joiner itself gets the signals (not a timeout around it); a watchdog bounds it.
  "$bin" --headless --join "127.0.0.1:$port" --data-dir "$data" --script "$work/joiner.script" \
    --record "$work/$how-joiner.demo" >"$work/$how-joiner.out" 2>"$work/$how-joiner.err" &
  joiner_pid=$!
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 60 &
    nap=$!
    wait "$nap" && kill -9 "$joiner_pid"
  ) 2>/dev/null &
  watchdog=$!
  pids=("$host_pid" "$joiner_pid" "$watchdog")
  # A second of the game confirmed on both sides, then the joiner is stopped or ended.
  await_line "$work/$how-host.report" '^net confirmed 35$' "a second of the game confirmed" "$host_pid"
  if [[ $how == stop ]]; then
    kill -STOP "$joiner_pid"
    sleep 5 # the stop under test: longer than the host's 3 s of patience
    kill -CONT "$joiner_pid"
  else
    kill -TERM "$joiner_pid"
  fi
  wait "$host_pid"
  host_status=$?
  wait "$joiner_pid"
  joiner_status=$?
  kill "$watchdog" 2>/dev/null
  pids=()
  host_end=$(sed -n 's/^cellduel: the game ends at frame \([0-9]*\).*/\1/p' "$work/$how-host.err")
  joiner_end=$(sed -n 's/^cellduel: the game ends at frame \([0-9]*\).*/\1/p' "$work/$how-joiner.err")
  if [[ $host_status -eq 0 && $joiner_status -eq 0 && -n $host_end && $host_end == "$joiner_end" ]] &&
    ! grep -q 'this result is provisional' "$work/$how-host.err" "$work/$how-joiner.err" &&
    cmp -s "$work/$how-host.out" "$work/$how-joiner.out" && grep -q 'Winner' "$work/$how-host.out" &&
    cmp -s "$work/$how-host.demo" "$work/$how-joiner.demo"; then
    ok "$how: both sides end at frame $host_end with the same result and demo"
  else
    fail "$how (host $host_status at '$host_end', joiner $joiner_status at '$joiner_end')"
  fi
done

# silence: the joiner is killed once a second of the game is confirmed.
port=$(free_port)
CELLDUEL_TEST_REPORT="$work/silence-host.report" timeout 60 "$bin" 30 --headless --host "$port" \
  --data-dir "$data" --script "$work/host.script" --record "$work/silence-host.demo" >"$work/silence-host.out" 2>"$work/silence-host.err" &
host_pid=$!
await_line "$work/silence-host.err" 'waiting for an opponent' "the host listening" "$host_pid"
"$bin" --headless --join "127.0.0.1:$port" --data-dir "$data" --script "$work/joiner.script" \
  >/dev/null 2>"$work/silence-joiner.err" &
joiner_pid=$!
pids=("$host_pid" "$joiner_pid")
await_line "$work/silence-host.report" '^net confirmed 35$' "a second of the game confirmed" "$host_pid"
kill -9 "$joiner_pid"
wait "$joiner_pid" 2>/dev/null
started=$(date +%s%N)
wait "$host_pid"
host_status=$?
waited_ms=$((($(date +%s%N) - started) / 1000000))
pids=()
if [[ $host_status -eq 0 ]] && grep -q 'the other player has been silent for 3 seconds' "$work/silence-host.err" &&
  grep -q 'this result is provisional' "$work/silence-host.err" &&
  grep -q 'Winner' "$work/silence-host.out" && grep -q ' quit$' "$work/silence-host.demo" &&
  "$bin" --headless --play "$work/silence-host.demo" --data-dir "$data" >"$work/silence-play.out" &&
  grep -q 'frames identical' "$work/silence-play.out"; then
  ok "silence: the host ended the game after ${waited_ms} ms with the result so far"
else
  fail "silence (host $host_status)"
fi

# full: the net logs cannot be written whole (a file size limit of 2 KB):
# status 1 on both sides, with the reason, and the earlier logs left as they were.
echo old >"$work/full-host.log"
echo old >"$work/full-joiner.log"
ulimit -S -f 2
play full 3 --data-dir "$data"
ulimit -S -f unlimited
if [[ $host_status -eq 1 && $joiner_status -eq 1 ]] &&
  grep -q "full-host.log: File too large" "$work/full-host.err" &&
  grep -q "full-joiner.log: File too large" "$work/full-joiner.err" &&
  grep -qx old "$work/full-host.log" && grep -qx old "$work/full-joiner.log" &&
  grep -q 'Winner' "$work/full-joiner.out"; then
  ok "full: a net log that cannot be written is status 1, the earlier one left whole"
else
  fail "full (host $host_status, joiner $joiner_status)"
fi

echo "loopback_duel: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
