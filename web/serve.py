#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 and prints its address.

    serve.py SITE_DIR [PORT]      PORT 0 (the default) takes a free one

Only files of SITE_DIR are served, by GET and HEAD, to requests addressed to
this machine (Host 127.0.0.1, localhost or [::1], at the port served):
  - a path with a NUL, a control character or a ".." segment, or a request
    for another host name, is refused with 400;
  - a folder is never listed (its index.html is served, or 404);
  - text and WebAssembly go out gzip-compressed to a browser that accepts it;
  - a connection that sends nothing for IDLE_SECONDS is closed.

The tests import it (serve_in_thread) to serve the page while a browser plays it.
"""
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading
import urllib.parse

IDLE_SECONDS = 20
LOCAL_NAMES = ("127.0.0.1", "localhost", "[::1]")
# What gzip makes smaller; the pictures and the icon are packed already, or nearly.
COMPRESSED_TYPES = ("text/html", "text/css", "text/javascript", "application/wasm")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".pcx": "application/octet-stream"}
    # Raw HTTP/1.1 keeps a connection for the page's several files.
    protocol_version = "HTTP/1.1"

    port = 0  # the port served, set for each server

    def __init__(self, *args, packed, **kwargs):
        self.packed = packed  # (name, stat, body) -> the body gzip-compressed
        super().__init__(*args, **kwargs)

    def end_headers(self):
        # Always ask: a new build is seen at once (the offline copy is the service worker's).
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass

    def host_is_ours(self):
        host = (self.headers.get("Host") or "").strip().lower()
        if host.startswith("["):  # [::1] or [::1]:PORT
            name, _, rest = host.partition("]")
            name += "]"
            port = rest[1:] if rest.startswith(":") else (None if rest else "")
        else:
            name, _, port = host.partition(":")
        return name in LOCAL_NAMES and port in ("", str(self.port))

    def file_of(self):
        """The file the request names, or None when an error was sent."""
        raw = urllib.parse.urlsplit(self.path).path
        path = urllib.parse.unquote(raw, errors="strict")
        segments = path.split("/")
        if (not path.startswith("/") or any(ord(c) < 32 or ord(c) == 127 for c in path)
                or "\\" in path or ".." in segments):
            self.send_error(400, "Bad path")
            return None
        name = os.path.join(self.directory, *[s for s in segments if s and s != "."])
        if os.path.isdir(name):
            if not raw.endswith("/"):
                self.send_response(301)
                self.send_header("Location", raw + "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            name = os.path.join(name, "index.html")
        if not os.path.isfile(name):
            self.send_error(404, "Not found")  # never a listing of a folder
            return None
        return name

    def send_head(self):
        if not self.host_is_ours():
            self.send_error(400, "Not a host name this server serves")
            return None
        try:
            name = self.file_of()
        except UnicodeDecodeError:
            self.send_error(400, "Bad path")
            return None
        if name is None:
            return None
        kind = self.guess_type(name)
        try:
            with open(name, "rb") as f:
                stat = os.fstat(f.fileno())
                body = f.read()
        except OSError:
            self.send_error(404, "Not found")
            return None
        encoding = None
        accepted = [part.split(";")[0].strip() for part in
                    self.headers.get("Accept-Encoding", "").lower().split(",")]
        if kind in COMPRESSED_TYPES and "gzip" in accepted:
            body, encoding = self.packed(name, stat, body), "gzip"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        if kind in COMPRESSED_TYPES:
            self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        return io.BytesIO(body)

    def list_directory(self, path):  # never called: file_of lists nothing
        self.send_error(404, "Not found")
        return None


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that goes away mid-answer is no error of ours.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def make_server(site, port=0, idle_seconds=IDLE_SECONDS):
    cache, lock = {}, threading.Lock()

    def packed(name, stat, body):
        """The gzip form of a file, made once for each version of it."""
        key = (name, stat.st_mtime_ns, stat.st_size)
        with lock:
            if key not in cache:
                cache[key] = gzip.compress(body, 9, mtime=0)
            return cache[key]

    class SiteHandler(Handler):
        timeout = idle_seconds  # for each read of a request

    server = Server(("127.0.0.1", port), functools.partial(SiteHandler, directory=site, packed=packed))
    SiteHandler.port = server.server_address[1]
    return server


def serve_in_thread(site, port=0, idle_seconds=IDLE_SECONDS):
    """Starts serving; returns the server (its .server_address[1] is the port)."""
    server = make_server(site, port, idle_seconds)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: serve.py SITE_DIR [PORT]", file=sys.stderr)
        return 2
    if not os.path.isdir(sys.argv[1]):
        print("serve.py: %s: not a folder (build the page first)" % sys.argv[1], file=sys.stderr)
        return 2
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 0)
    print(f"cellduel: playing at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
