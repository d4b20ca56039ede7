#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 and prints its address.

    serve.py SITE_DIR [PORT]      PORT 0 (the default) takes a free one

The tests import it (serve_in_thread) to serve the page while a browser plays it.
"""
import functools
import http.server
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".pcx": "application/octet-stream"}

    def end_headers(self):
        # Always ask: a new build is seen at once (the offline copy is the service worker's).
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def make_server(site, port=0):
    handler = functools.partial(Handler, directory=site)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def serve_in_thread(site, port=0):
    """Starts serving; returns the server (its .server_address[1] is the port)."""
    server = make_server(site, port)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: serve.py SITE_DIR [PORT]", file=sys.stderr)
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
