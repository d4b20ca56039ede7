#!/usr/bin/env bash
# A network game between two network namespaces that this script makes, over
# a link with delay, jitter and loss: vde_switch and wirefilter delay every
# frame both ways (this kernel has no netem), nftables drops UDP at random.
# Both sides play seeded random keys, headless, in real time at 35 frames a
# second. It passes when both games end normally, no difference stays
# unrepaired, both sides' confirmed frame hashes equal an offline playback of
# the merged inputs (and each other's), every rollback stays within 8 frames,
# and both ran at 35 +- 1 frames a second.
#   tests/net/netns_duel.sh BUILD_DIR        (needs root, vde2 and nftables)
#   NET_LIMIT=285     the game's time limit in seconds (285: about 10,000 frames)
#   NET_DELAY=50      one-way delay in ms; NET_JITTER=10 one-way jitter (+-); so RTT 100 +- 20
#   NET_LOSS=2        percent of UDP packets lost, each way
#   NET_BURST=0       percent of frames on the wire that start a burst of losses
#   NET_BURST_LEN=20  ... of about this many frames (wirefilter's lost bursts)
#   NET_SEED=1        the keys both sides play
#   NET_INPUT_DELAY=  fix both sides' input delay (default: chosen from the round trip)
#   NET_KEEP=DIR      keep the logs there
#   NET_CHECK_FPS=0   leave out the frame-rate check (a test on a busy machine judges
#                     the work, not the machine's speed)
# Exit status 77 (skipped) when namespaces or the tools are missing.
set -uo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: tests/net/netns_duel.sh BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1") || exit 2
bin=$build/cellduel data=$build/data
here=$(cd "$(dirname "$0")" && pwd)
limit=${NET_LIMIT:-285} delay=${NET_DELAY:-50} jitter=${NET_JITTER:-10} loss=${NET_LOSS:-2}
seed=${NET_SEED:-1} fixed=${NET_INPUT_DELAY:+--input-delay $NET_INPUT_DELAY} burst=${NET_BURST:-0} burst_len=${NET_BURST_LEN:-20}
frames=$(((limit + 2) * 35))

skip() {
  echo "netns_duel: skipped: $*"
  exit 77
}
[[ $(id -u) -eq 0 ]] || skip "needs root for network namespaces"
for tool in ip vde_switch wirefilter nft python3 setsid; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

# Every wait is for what a program says or makes, within one deadline.
deadline=$((SECONDS + ${NET_TIMEOUT:-$((limit * 2 + 300))}))
time_left() { ((SECONDS < deadline)); }
# await_line FILE REGEX PID: true once FILE has a line like REGEX; false when
# the process PID ends first or the deadline passes.
await_line() {
  until grep -Eq "$2" "$1" 2>/dev/null; do
    kill -0 "$3" 2>/dev/null || { grep -Eq "$2" "$1" 2>/dev/null; return; }
    time_left || return 1
    sleep 0.02
  done
}

a=cdnet-a-$$ b=cdnet-b-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-netns-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [[ -f $work/switch.pid ]] && kill "$(cat "$work/switch.pid")" 2>/dev/null
  [[ -f $work/filter.pgid ]] && kill -- "-$(cat "$work/filter.pgid")" 2>/dev/null
  ip netns del "$a" 2>/dev/null
  ip netns del "$b" 2>/dev/null
  if [[ -n ${NET_KEEP:-} ]]; then mkdir -p "$NET_KEEP" && cp "$work"/*.log "$work"/*.err "$NET_KEEP"/ 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$a" || skip "cannot make network namespaces"
ip netns add "$b" || skip "cannot make network namespaces"
# Entering one remounts / as a slave, which fails where / is no mount point (a
# bare chroot): say so, rather than failing at the first command run inside.
ip netns exec "$a" true 2>/dev/null || skip "cannot enter network namespaces (ip netns exec failed)"
# Addresses of our own, inside our own namespaces only.
ip -n "$a" link set lo up && ip -n "$b" link set lo up
ip -n "$a" tuntap add tapa mode tap && ip -n "$b" tuntap add tapb mode tap || skip "no tap devices"
ip -n "$a" addr add 10.241.0.1/24 dev tapa && ip -n "$a" link set tapa up
ip -n "$b" addr add 10.241.0.2/24 dev tapb && ip -n "$b" link set tapb up

# A hub on tapa, and a wire with a delay (and bursts of losses) from it to tapb.
bursts=""
[[ $burst != 0 ]] && bursts="-l $burst -L $burst_len"
ip netns exec "$a" vde_switch --daemon --hub --tap tapa --sock "$work/switch" \
  --pidfile "$work/switch.pid" </dev/null >"$work/switch.log" 2>&1 || skip "vde_switch failed"
until [[ -S $work/switch/ctl ]]; do
  time_left || skip "vde_switch made no control socket"
  sleep 0.02
done
ip netns exec "$b" setsid -f sh -c "echo \$\$ >'$work/filter.pgid'; sleep infinity |
  wirefilter -v '$work/switch:tap://tapb' -d $delay+$jitter $bursts" </dev/null >"$work/filter.log" 2>&1
for ns in "$a" "$b"; do
  ip netns exec "$ns" nft -f - <<NFT || skip "nftables failed"
table inet cellduel_loss {
  chain input {
    type filter hook input priority 0;
    meta l4proto udp numgen random mod 100 < $loss drop
  }
}
NFT
done

# The round trip of UDP probes (which the loss rules drop too).
ip netns exec "$b" python3 "$here/udp_rtt.py" echo 9999 60 >"$work/echo.log" &
pids+=($!)
await_line "$work/echo.log" '^listening$' "${pids[0]}"
# The wire may take a moment to come up on a busy machine: probed until it
# answers, within the deadline.
until rtt=$(ip netns exec "$a" python3 "$here/udp_rtt.py" probe 10.241.0.2 9999 40); do
  time_left || break
done
if [[ $rtt == 0* ]]; then
  echo "netns_duel: FAIL: no link between the namespaces ($rtt)"
  cat "$work/switch.log" "$work/filter.log"
  exit 1
fi
kill "${pids[0]}" 2>/dev/null
pids=()
echo "netns_duel: link: $rtt; $loss % UDP loss each way; $frames frames to play"

python3 "$here/make_keys.py" "$seed" "$frames" >"$work/host.script"
python3 "$here/make_keys.py" $((seed + 1000)) "$frames" >"$work/joiner.script"
ip netns exec "$a" "$bin" "$limit" --headless --host 24640 --data-dir "$data" \
  --script "$work/host.script" --net-log "$work/host.log" $fixed >"$work/host.out" 2>"$work/host.err" &
pids+=($!)
await_line "$work/host.err" 'waiting for an opponent' "${pids[0]}"
ip netns exec "$b" "$bin" --headless --join 10.241.0.1:24640 --data-dir "$data" \
  --script "$work/joiner.script" --net-log "$work/joiner.log" $fixed >"$work/joiner.out" 2>"$work/joiner.err" &
pids+=($!)
wait "${pids[0]}"
host_status=$?
wait "${pids[1]}"
joiner_status=$?
pids=()

failed=0
check() { # what, condition
  if eval "$2"; then echo "netns_duel: ok: $1"; else echo "netns_duel: FAIL: $1"; failed=1; fi
}
for side in host joiner; do
  echo "netns_duel: $side: $(grep '^network:' "$work/$side.err" | tail -n 1)"
done
check "both games ended normally (host $host_status, joiner $joiner_status)" \
  "[[ $host_status -eq 0 && $joiner_status -eq 0 ]]"
field() { sed -n "s/^network:.* $2=\([0-9.]*\).*/\1/p" "$work/$1.err" | tail -n 1; }
for side in host joiner; do
  fps=$(field "$side" fps) pps=$(field "$side" pps) deepest=$(field "$side" deepest)
  mismatches=$(field "$side" mismatches)
  confirmed=$(field "$side" confirmed)
  if [[ ${NET_CHECK_FPS:-1} != 0 ]]; then
    check "$side: 35 +- 1 pictures a second ($pps; $fps frames a second)" "awk 'BEGIN{exit !($pps >= 34 && $pps <= 36)}'"
  fi
  check "$side: rollbacks within 8 frames (deepest $deepest)" "[[ ${deepest:-99} -le 8 ]]"
  check "$side: no difference between the two sides ($mismatches)" "[[ ${mismatches:-1} -eq 0 ]]"
  check "$side: at least $((limit * 30)) frames confirmed ($confirmed)" "[[ ${confirmed:-0} -ge $((limit * 30)) ]]"
  "$bin" --net-verify "$work/$side.log" --data-dir "$data" >"$work/$side.verify" 2>&1
  verified=$?
  check "$side: confirmed hashes equal the offline playback: $(tail -n 1 "$work/$side.verify")" "[[ $verified -eq 0 ]]"
done
# Both sides confirmed the same frames with the same hashes and inputs.
cmp -s <(grep '^frame' "$work/host.log" | head -n "$(grep -c '^frame' "$work/joiner.log")") \
  <(grep '^frame' "$work/joiner.log" | head -n "$(grep -c '^frame' "$work/host.log")")
same=$?
check "host and joiner confirmed the same frames, inputs and hashes" "[[ $same -eq 0 ]]"
[[ $failed -eq 0 ]] && echo "netns_duel: 1 passed, 0 failed" || echo "netns_duel: 0 passed, 1 failed"
exit $failed
