#!/usr/bin/env python3
"""A file server on 127.0.0.1 for download tests and benchmarks.

Serves the files under --root at their paths. A leading path segment changes how the
rest of the path is answered:

  /redirect/<path>      302 to /<path>
  /loop/<path>          302 to itself, for ever
  /location/<text>      302 with <text>, percent-decoded, as its Location (may be blank)
  /status/<code>/<path> that status with a small HTML page
  /truncate/<path>      announces the whole file, sends half of it and closes
  /chunked/<path>       the file in chunked encoding, without a length
  /stall-head/<path>    reads the request and never answers
  /stall-body/<path>    announces the whole file, sends its first 4 MiB and stalls

Prints "port N" once listening, then "GET <path>" for every request, on standard output.
Exits by itself after --lifetime seconds, after --max-requests requests, or when the
process that started it is gone.
"""

import argparse
import http.server
import os
import select
import ssl
import sys
import threading
import time
import urllib.parse

STALL_BODY_BYTES = 4 << 20
STALL_LIMIT_SECONDS = 30
CHUNK_BYTES = 64 << 10


def log_line(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    requests_left = 0
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        with Handler.lock:
            Handler.requests_left -= 1
            if Handler.requests_left < 0:
                self.close_connection = True
                return
        log_line("GET " + self.path)
        route, _, rest = self.path.lstrip("/").partition("/")
        if route == "redirect":
            self.redirect("/" + rest)
        elif route == "loop":
            self.redirect(self.path)
        elif route == "location":
            self.redirect(urllib.parse.unquote(rest))
        elif route == "status":
            code, _, _ = rest.partition("/")
            self.send_page(int(code))
        elif route == "stall-head":
            self.wait_for_client_to_leave()
        elif route in ("truncate", "chunked", "stall-body"):
            self.send_file(rest, route)
        else:
            self.send_file(self.path.lstrip("/"), "whole")

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_page(self, code):
        page = b"<html><body>nothing to see</body></html>"
        self.send_response(code)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def local_path(self, url_path):
        root = os.path.realpath(Handler.root)
        path = os.path.realpath(os.path.join(root, url_path))
        if os.path.commonpath([root, path]) != root or not os.path.isfile(path):
            return None
        return path

    def send_file(self, url_path, how):
        path = self.local_path(url_path)
        if path is None:
            self.send_page(404)
            return
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if how == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(path, "rb") as body:
            if how == "whole":
                self.connection.sendfile(body, 0, size)
            elif how == "truncate":
                self.connection.sendfile(body, 0, size // 2)
                self.close_connection = True
            elif how == "stall-body":
                self.connection.sendfile(body, 0, min(size, STALL_BODY_BYTES))
                log_line("STALL " + self.path)
                self.wait_for_client_to_leave()
            else:
                while chunk := body.read(CHUNK_BYTES):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.write(b"0\r\n\r\n")

    def wait_for_client_to_leave(self):
        # Readable means the client closed or gave up; either way the stall is over.
        select.select([self.connection], [], [], STALL_LIMIT_SECONDS)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up mid-body are what the tests are about; stay quiet.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--max-requests", type=int, default=1000)
    args = parser.parse_args()

    Handler.root = args.root
    Handler.requests_left = args.max_requests
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    log_line("port %d" % server.server_address[1])

    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline and os.getppid() == parent and Handler.requests_left > 0:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()
