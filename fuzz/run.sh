#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, JOBS of them at once (default:
# as many as the machine has cores), each on a copy of its seed corpus (the checked-in corpus never grows). Any crash, hang, leak or
# broken check fails the run; the input that did it is kept in
# BUILD_DIR/fuzz/findings/ and the target's log in BUILD_DIR/fuzz/logs/.
#   fuzz/run.sh BUILD_DIR [SECONDS]     (default 30 seconds)
#   FUZZ_TARGETS="fuzz_pcx fuzz_game"   only these targets
#   FUZZ_WORKERS=N                      N processes a target (libFuzzer -fork=N)
#   JOBS=N                              at most N targets at once
set -uo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: fuzz/run.sh BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
targets=${FUZZ_TARGETS:-fuzz_pcx fuzz_palette fuzz_script fuzz_command_line fuzz_game fuzz_packet fuzz_settings fuzz_demo_play fuzz_restore_state fuzz_net_log fuzz_tournament_script}
workers=${FUZZ_WORKERS:-1}

# Longest input worth trying: a picture with every pixel a literal byte and a
# palette; a palette file a little over its 765 bytes; a game of 8 frames (four
# bytes a frame), long enough to drop, move and set off every tool.
max_len() {
  case $1 in
  fuzz_pcx) echo 8192 ;;
  fuzz_palette) echo 2048 ;;
  fuzz_game) echo 32 ;;
  *) echo 4096 ;;
  esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz/findings" "$build/fuzz/logs"

jobs=${JOBS:-$(nproc)}
running=0
for target in $targets; do
  binary=$build/fuzz/$target
  if [[ ! -x $binary ]]; then
    echo "fuzz: $binary is missing (configure with -DCELLDUEL_FUZZ=ON)" >&2
    exit 2
  fi
  mkdir -p "$work/$target"
  cp "$here/corpus/$target"/* "$work/$target"/
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$(max_len "$target")"
    -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$target-")
  [[ -f $here/$target.dict ]] && args+=(-dict="$here/$target.dict")
  # A picture's cost hardly depends on its length: try long files from the start.
  [[ $target == fuzz_pcx ]] && args+=(-len_control=0)
  [[ $workers -gt 1 ]] && args+=(-fork="$workers")
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  (
    cd "$work" && "$binary" "${args[@]}" "$work/$target" >"$build/fuzz/logs/$target.log" 2>&1
    echo $? >"$work/$target.status"
  ) &
  running=$((running + 1))
done
wait

failed=0
for target in $targets; do
  status=$(cat "$work/$target.status" 2>/dev/null || echo 1)
  log=$build/fuzz/logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [[ -z $runs ]]; then # fork mode: the last status line counts every worker's runs
    runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  fi
  corpus=$(find "$work/$target" -type f | wc -l)
  if [[ $status -eq 0 ]]; then
    echo "fuzz: $target: ok, ${runs:-?} runs in $seconds s, corpus $corpus"
  else
    echo "fuzz: $target: FAILED (status $status), log $log:"
    grep -E 'ERROR|SUMMARY|check failed|Test unit written|deadly signal|timeout' "$log" | head -n 20
    failed=$((failed + 1))
  fi
done
[[ $failed -eq 0 ]]
