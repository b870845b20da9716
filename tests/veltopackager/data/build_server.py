#!/usr/bin/env python3
"""A player-builds server for the packager's tests: serves a folder on 127.0.0.1.

Usage: build_server.py <folder> <port file> <request log> [<certificate> <key>]

With a certificate and key it speaks https. Binds a free port, writes its number to the port file and serves the folder with http.server.
Every request path is appended to the request log. A "_routes.json" in the folder, read on each
request, maps request paths to special answers:
  {"kind": "status", "code": 403}               the status with a short body
  {"kind": "redirect", "to": "<url>"}           302 to the address
  {"kind": "no-length", "file": "<path>"}       the file's bytes without a Content-Length
  {"kind": "truncated", "file": "<path>"}       states 100 bytes more than it sends
  {"kind": "stall", "file": "<path>"}           the headers and one byte, then nothing for a minute
"""
import http.server
import json
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        with open(self.server.request_log, "a") as log:
            log.write(self.path + "\n")
        route = self.route()
        if route is None:
            return super().do_GET()
        kind = route["kind"]
        if kind == "status":
            self.send_response(route["code"])
            self.send_header("Content-Length", "5")
            self.end_headers()
            self.wfile.write(b"nope\n")
        elif kind == "redirect":
            self.send_response(route.get("code", 302))
            self.send_header("Location", route["to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif kind == "stall":
            with open(os.path.join(self.directory, route["file"]), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:1])
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
        else:
            with open(os.path.join(self.directory, route["file"]), "rb") as f:
                data = f.read()
            self.send_response(200)
            if kind == "truncated":
                self.send_header("Content-Length", str(len(data) + 100))
            self.end_headers()
            for start in range(0, len(data), 4096):
                self.wfile.write(data[start:start + 4096])
                self.wfile.flush()
            self.close_connection = True

    def route(self):
        try:
            with open(os.path.join(self.directory, "_routes.json")) as f:
                return json.load(f).get(self.path)
        except FileNotFoundError:
            return None

    def log_message(self, *args):
        pass


def main():
    folder, port_file, request_log = sys.argv[1:4]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.request_log = request_log
    if len(sys.argv) > 5:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
