#!/usr/bin/env bash
# Plays every NAME.script here headless and compares the trace and the result
# with NAME.trace and NAME.out. The first line of a script may hold the
# command line's extra arguments: "# args: 5".
#   run.sh CELLDUEL DATA_DIR GAMES_DIR [--update]
set -uo pipefail
bin=$1 data=$2 dir=$3 update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

for script in "$dir"/*.script; do
  name=$(basename "$script" .script)
  args=$(sed -n '1s/^# args: *//p' "$script")
  # shellcheck disable=SC2086
  "$bin" $args --headless --data-dir "$data" --script "$script" --trace "$work/$name.trace" \
    >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  printf "\nexit %d\n" "$status" >>"$work/$name.out"
  if [[ "$update" == "--update" ]]; then
    cp "$work/$name.trace" "$dir/$name.trace"
    cp "$work/$name.out" "$dir/$name.out"
    echo "updated $name"
    continue
  fi
  if ! cmp -s "$work/$name.trace" "$dir/$name.trace"; then
    echo "FAIL $name: trace differs (expected, then actual):"
    diff "$dir/$name.trace" "$work/$name.trace" | head -n 4
    failed=$((failed + 1))
  elif ! cmp -s "$work/$name.out" "$dir/$name.out"; then
    echo "FAIL $name: result differs:"
    diff "$dir/$name.out" "$work/$name.out"
    cat "$work/$name.err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done

# With no key pressed the arena stays empty: the arena checksum of every frame
# is that of 142 x 142 zero bytes, and nobody is ever assigned a cell.
if [[ -z "$update" ]]; then
  "$bin" 30 --headless --data-dir "$data" --trace "$work/idle.trace" >/dev/null 2>&1
  empty=$(python3 -c 'import zlib; print("%08x" % zlib.crc32(bytes(142 * 142)))')
  frames=$(wc -l <"$work/idle.trace")
  bad=$(grep -v -c "tally=0,0,0 arena=$empty " "$work/idle.trace")
  if [[ "$frames" -ge 1000 && "$bad" -eq 0 ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL idle arena: $frames frames, $bad with cells or tallies"
    failed=$((failed + 1))
  fi
fi

echo "games: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
