#!/usr/bin/env bash
# cellduel-server on 127.0.0.1 and ::1: a host registers and gets a code, a
# joiner gives it, each is told the other's address (as the server saw it),
# the relay carries a datagram each way, a third client can neither join nor
# relay; SIGTERM stops the server with status 0.
#   tests/net/server.sh BUILD_DIR
set -uo pipefail
server=$1/cellduel-server
work=$(mktemp -d "${TMPDIR:-/tmp}/cellduel-server-XXXXXX")
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET6, socket.SOCK_DGRAM); s.bind(("::", 0)); print(s.getsockname()[1])')
"$server" "$port" 2>"$work/err" &
pid=$!
# Bounded: the server says it listens within 10 seconds, or the test fails.
for _ in $(seq 200); do grep -q listening "$work/err" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
grep -q "listening on UDP port $port" "$work/err" || { echo "FAIL: the server did not start: $(cat "$work/err")"; exit 1; }
python3 - "$port" <<'PY' || exit 1
import socket, sys
port = int(sys.argv[1])
for family, where in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    def client():
        s = socket.socket(family, socket.SOCK_DGRAM)
        s.bind((where, 0))
        s.settimeout(3)
        return s
    host, joiner, stranger = client(), client(), client()
    host.sendto(b"\xce\x01", (where, port))
    reply = host.recv(100)
    assert reply[:2] == b"\xce\x02" and len(reply) == 8, reply
    code = reply[2:]
    joiner.sendto(b"\xce\x03" + code, (where, port))
    told_joiner, told_host = joiner.recv(100), host.recv(100)
    def port_of(m):
        return m[-2] * 256 + m[-1]
    assert told_joiner[:2] == b"\xce\x04" and port_of(told_joiner) == host.getsockname()[1], told_joiner
    assert port_of(told_host) == joiner.getsockname()[1], told_host
    host.sendto(b"\xce\x06ping", (where, port))
    assert joiner.recv(100) == b"\xce\x07ping"
    joiner.sendto(b"\xce\x06pong", (where, port))
    assert host.recv(100) == b"\xce\x07pong"
    stranger.sendto(b"\xce\x03" + code, (where, port))
    assert stranger.recv(100) == b"\xce\x05\x02"  # taken
    stranger.sendto(b"\xce\x06spam", (where, port))
    stranger.settimeout(0.3)
    host.settimeout(0.3)
    for s in (stranger, host, joiner):
        try:
            got = s.recv(100)
            raise AssertionError("a stranger's relay reached someone: %r" % got)
        except socket.timeout:
            pass
    print("ok: %s: code %s, addresses exchanged, relayed both ways, the stranger refused" % (where, code.decode()))
PY
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[[ $status -eq 0 ]] || { echo "FAIL: the server ended with status $status"; exit 1; }
echo "ok: the server stopped on SIGTERM: $(tail -n 1 "$work/err")"
