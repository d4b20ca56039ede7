#!/usr/bin/env python3
"""The page's server (web/serve.py) on loopback, with a small site of its own.

    serve_test.py

Checks, each reported as "ok: ..." or "FAIL: ...": files are served, gzip
to a client that accepts it; bad paths, other host names and folders get
400 or 404, never a listing or a traceback; an idle connection is closed
while the server goes on answering. Exit status 0 when all pass, 1 when one fails.
"""
import contextlib
import gzip
import io
import os
import shutil
import socket
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import serve  # noqa: E402

failures = 0
PAGE = b"<!doctype html><title>t</title>" + b"<p>cells</p>" * 200


def check(condition, what):
    global failures
    print(("ok: " if condition else "FAIL: ") + what, flush=True)
    failures += 0 if condition else 1


def ask(port, request, timeout=10):
    """Sends raw request bytes; returns (status, headers, body) of the answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            if _ and b"content-length:" in head.lower():
                length = int(head.lower().split(b"content-length:")[1].split(b"\r\n")[0])
                if len(body) >= length:
                    break
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1]) if lines[0] else 0
    headers = {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}
    return status, headers, body


def get(port, path, host=None, extra=""):
    host_line = "" if host == "" else "Host: %s\r\n" % (host or "127.0.0.1:%d" % port)
    return ask(port, ("GET %s HTTP/1.1\r\n%s%sConnection: close\r\n\r\n"
                      % (path, host_line, extra)).encode("latin-1"))


def main():
    site = tempfile.mkdtemp(prefix="cellduel-serve-")
    with open(os.path.join(site, "index.html"), "wb") as f:
        f.write(PAGE)
    with open(os.path.join(site, "page.js"), "wb") as f:
        f.write(b"'use strict';\n" * 100)
    with open(os.path.join(site, "icon.png"), "wb") as f:
        f.write(bytes(range(256)) * 4)
    os.mkdir(os.path.join(site, "folder"))
    with open(os.path.join(site, "folder", "inside.js"), "wb") as f:
        f.write(b"1;\n")
    server = serve.serve_in_thread(site, idle_seconds=1)
    port = server.server_address[1]
    try:
        status, headers, body = get(port, "/")
        check(status == 200 and body == PAGE, "/ is the page's index.html (%d)" % status)
        status, headers, body = get(port, "/index.html?limit=3", extra="Accept-Encoding: br, gzip\r\n")
        check(status == 200 and headers.get("content-encoding") == "gzip"
              and gzip.decompress(body) == PAGE and len(body) < len(PAGE) // 4,
              "a browser that accepts gzip gets the page packed (%d of %d bytes)" % (len(body), len(PAGE)))
        status, headers, body = get(port, "/page.js")
        check(status == 200 and "content-encoding" not in headers and body == b"'use strict';\n" * 100
              and headers.get("content-type") == "text/javascript",
              "one that does not, gets it as it is")
        status, headers, body = get(port, "/icon.png", extra="Accept-Encoding: gzip\r\n")
        check(status == 200 and "content-encoding" not in headers and len(body) == 1024,
              "a picture goes out as it is")

        # What is refused, and how.
        cases = [
            ("/%00", None, 400), ("/index.html%00.js", None, 400), ("/%0a", None, 400),
            ("/../serve_test.py", None, 400), ("/%2e%2e/%2e%2e/etc/passwd", None, 400),
            ("/folder/..%2f..%2fetc", None, 400), ("/a%5cb", None, 400), ("/%ff", None, 400),
            ("/folder/", None, 404), ("/folder", None, 301), ("/missing.js", None, 404),
            ("/", "evil.example", 400), ("/", "127.0.0.1:1", 400), ("/", "", 400),
            ("/", "localhost:%d" % port, 200), ("/", "[::1]:%d" % port, 200), ("/", "LOCALHOST", 200),
            ("/folder/inside.js", None, 200),
        ]
        for path, host, want in cases:
            status, headers, body = get(port, path, host)
            check(status == want and b"Traceback" not in body and b"Directory listing" not in body,
                  "GET %s%s: %d (%d)" % (path, "" if host is None else " for host %r" % host, want, status))

        # A connection that says nothing is closed; meanwhile others are answered.
        idle = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(20)]
        status, _, _ = get(port, "/")
        check(status == 200, "the server answers while 20 connections say nothing")
        closed = 0
        for s in idle:
            with contextlib.closing(s):
                try:
                    closed += s.recv(1) == b""
                except (socket.timeout, ConnectionError):
                    pass
        check(closed == len(idle), "idle connections are closed (%d of %d)" % (closed, len(idle)))
        status, _, _ = get(port, "/")
        check(status == 200, "and the server goes on")
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(site, ignore_errors=True)
    print("serve: %s" % ("all passed" if failures == 0 else "%d failed" % failures))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
