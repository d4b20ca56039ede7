#!/usr/bin/env python3
"""Measures a UDP round trip: `udp_rtt.py echo PORT` answers every datagram
(for SECONDS, default 30), once it has said "listening"; `udp_rtt.py probe HOST PORT [N]` sends N probes, 50 ms
apart, and prints "N answered, RTT mean M ms, min A ms, max B ms"."""
import socket
import sys
import time


def echo(port, seconds=30.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("0.0.0.0", port))
    print("listening", flush=True)  # what a test waits for before its probes
    s.settimeout(0.5)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            data, peer = s.recvfrom(64)
        except socket.timeout:
            continue
        s.sendto(data, peer)


def probe(host, port, n):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(1.0)
    rtts = []
    for i in range(n):
        if i == 5 and not rtts:
            break  # nothing gets through: no use waiting out the rest
        sent = time.monotonic()
        s.sendto(str(i).encode(), (host, port))
        try:
            while True:
                data, _ = s.recvfrom(64)
                if data == str(i).encode():
                    rtts.append((time.monotonic() - sent) * 1000)
                    break
        except socket.timeout:
            pass
        time.sleep(0.05)
    if not rtts:
        print(f"0 of {n} answered")
        return 1
    print(f"{len(rtts)} of {n} answered, RTT mean {sum(rtts) / len(rtts):.1f} ms, "
          f"min {min(rtts):.1f} ms, max {max(rtts):.1f} ms")
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "echo":
        echo(int(sys.argv[2]), float(sys.argv[3]) if len(sys.argv) > 3 else 30.0)
    elif len(sys.argv) >= 4 and sys.argv[1] == "probe":
        sys.exit(probe(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 20))
    else:
        sys.exit(__doc__)
