#!/usr/bin/env bash
# Soak: a headless game of over 200,000 frames from a seeded random key script
# (both players move, step through their tools and use every one; nobody
# presses Escape), meant for the sanitizer build. It passes when the game ends
# normally, LeakSanitizer finds nothing, the trace shows every tool of both
# players used and both cursors all over the arena, and memory stays flat: in
# the second half of the game the resident size stays within SOAK_RSS_SLACK_KB
# (default 1024) of what it was a fifth of the way in.
#   tests/soak.sh BUILD_DIR      (BUILD_DIR/cellduel and BUILD_DIR/data)
#   SOAK_SEED=N                  another game (default 1)
#   SOAK_SAMPLE_FRAMES=N         frames between samples of the resident size
#   SOAK_RSS_LOG=FILE            keep the samples: resident KB and peak KB, one every
#                                SOAK_SAMPLE_FRAMES frames of the trace (default 1000)
set -uo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: tests/soak.sh BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1") || exit 2
bin=$build/cellduel data=$build/data
here=$(cd "$(dirname "$0")" && pwd)
seed=${SOAK_SEED:-1}
slack=${SOAK_RSS_SLACK_KB:-1024}
every=${SOAK_SAMPLE_FRAMES:-1000}
# At 1000 frames a second a limit of L seconds gives about (L + 1) x 1000 frames.
limit=200 script_frames=205000

work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Leaks are errors; a small quarantine keeps AddressSanitizer's store of freed
# blocks (a trace line a frame) from looking like growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:abort_on_error=1:quarantine_size_mb=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:abort_on_error=1:print_stacktrace=1"
sanitized="no sanitizers"
grep -q __asan_init "$bin" && sanitized="AddressSanitizer and UndefinedBehaviorSanitizer"

python3 "$here/soak/make_script.py" "$seed" "$script_frames" >"$work/soak.script" || exit 1

# What the trace shows, a line in the end: frames, last elapsed, and for each
# player the cursor's extent, the tools selected, the stocks left, the most cells.
# Every `every` frames it also samples the game's resident size (VmRSS and the
# peak, VmHWM, in KB) into the file `rss`: by frames, so that a fast machine
# and a slow one take the same samples.
summarise() {
  awk -F'[ =,]' -v pid="$1" -v every="$every" -v rss="$work/rss" '
    NR % every == 0 {
      status = "/proc/" pid "/status"; now = ""; peak = ""
      while ((getline line < status) > 0) {
        if (line ~ /^VmRSS:/) { split(line, f, " "); now = f[2] }
        if (line ~ /^VmHWM:/) { split(line, f, " "); peak = f[2] }
      }
      close(status)
      if (now != "") print now, peak >> rss
    }
    {
      frames = $2 + 1; elapsed = $4
      for (p = 0; p < 2; ++p) {
        o = 6 + 8 * p
        x = $(o); y = $(o + 1); t = $(o + 2)
        if (NR == 1 || x < minx[p]) minx[p] = x
        if (NR == 1 || x > maxx[p]) maxx[p] = x
        if (NR == 1 || y < miny[p]) miny[p] = y
        if (NR == 1 || y > maxy[p]) maxy[p] = y
        tools[p, t] = 1
        stock[p] = $(o + 3) "," $(o + 4) "," $(o + 5) "," $(o + 6)
        if ($(22 + p) > cells[p]) cells[p] = $(22 + p)
      }
    }
    END {
      printf "frames=%d elapsed=%d", frames, elapsed
      for (p = 0; p < 2; ++p) {
        n = 0
        for (t = 0; t < 4; ++t) n += tools[p, t]
        printf " p%d=%d..%d,%d..%d,tools:%d,stock:%s,cells:%d", p + 1, minx[p], maxx[p], miny[p],
          maxy[p], n, stock[p], cells[p]
      }
      printf "\n"
    }'
}

# Plays the script; the trace's reader samples the game's resident size.
mkfifo "$work/trace.fifo"
: >"$work/rss"
started=$SECONDS
"$bin" "$limit" --headless --data-dir "$data" --script "$work/soak.script" \
  --trace "$work/trace.fifo" >"$work/out" 2>"$work/err" &
game=$!
summarise "$game" <"$work/trace.fifo" >"$work/summary"
wait "$game"
status=$?
[[ -n ${SOAK_RSS_LOG:-} ]] && cp "$work/rss" "$SOAK_RSS_LOG"
seconds=$((SECONDS - started))

failed=0
problem() {
  echo "soak: FAIL: $*"
  failed=1
}
if [[ $status -ne 0 ]]; then
  problem "the game ended with status $status:"
  head -n 30 "$work/err"
elif [[ -s $work/err ]]; then
  problem "the game wrote to stderr:"
  head -n 30 "$work/err"
fi
summary=$(<"$work/summary")
read -r frames p1 p2 < <(sed -E 's/frames=([0-9]+) elapsed=[0-9]+ p1=([^ ]*) p2=([^ ]*)/\1 \2 \3/' \
  <<<"$summary")
((${frames:-0} >= 200000)) || problem "only ${frames:-0} frames"
for player in "1 $p1" "2 $p2"; do
  read -r n record <<<"$player"
  # Over the whole arena (columns 90..230, rows 30..170), every tool chosen and spent.
  [[ $record == 90..230,30..170,tools:4,stock:0,0,0,0,cells:* ]] ||
    problem "player $n did not cover the arena and spend every tool: $record"
  [[ ${record##*cells:} -gt 0 ]] || problem "player $n never had a cell assigned"
done

# Flat memory: the most resident in the second half of the game against the
# most in the samples between a fifth and a quarter of the way in, when the
# script has been read and the game is under way.
samples=$(wc -l <"$work/rss")
if ((samples < 20)); then
  problem "only $samples samples of the resident size (one every $every frames)"
else
  read -r early late peak < <(awk -v n="$samples" '
    NR >= n / 5 && NR <= n / 4 && $1 > early { early = $1 }
    NR > n / 2 && $1 > late { late = $1 }
    { peak = $2 }
    END { print early, late, peak }' "$work/rss")
  ((late <= early + slack)) ||
    problem "memory grew from $early KB early in the game to $late KB in its second half"
fi

echo "soak: ${frames:-0} frames (seed $seed, $sanitized) in $seconds s; resident ${early:-?} KB" \
  "a fifth of the way in, at most ${late:-?} KB in the second half, peak ${peak:-?} KB; $summary"
exit $failed
