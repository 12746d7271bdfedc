#!/usr/bin/env python3
"""Serves the laid-out web build (dist/web) as a static host that honours the
precompressed copies beside each file: a request that accepts br (or gzip)
gets "<file>.br" (or ".gz") with Content-Encoding, the type of the file
itself and Vary: Accept-Encoding.

    scripts/web_serve.py DIR PORT [--bind 127.0.0.1]
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript", ".data": "application/octet-stream", ".json": "application/json"}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(path + ext) and os.path.isfile(path):
                f = open(path + ext, "rb")
                fs = os.fstat(f.fileno())
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", enc)
                self.send_header("Content-Length", str(fs.st_size))
                self.send_header("Vary", "Accept-Encoding")
                self.send_header("Last-Modified", self.date_time_string(int(fs.st_mtime)))
                self.end_headers()
                return f
        return super().send_head()

    def end_headers(self):
        # The page and its service worker are asked for afresh; the rest may be kept a while.
        name = self.path.split("?", 1)[0]
        if name.endswith("/") or name.endswith(".html") or name.endswith("sw.js"):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        if os.environ.get("J36_WEB_VERBOSE"):
            super().log_message(*args)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("port", type=int)
    ap.add_argument("--bind", default="127.0.0.1")
    a = ap.parse_args()
    handler = functools.partial(Handler, directory=a.dir)
    with http.server.ThreadingHTTPServer((a.bind, a.port), handler) as httpd:
        httpd.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
