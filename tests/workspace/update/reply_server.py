#!/usr/bin/python3
"""Local stand-in for the publisher's update service, for the update check's tests.

Listens on 127.0.0.1 only, on a free port that it prints as its first line. The first path
segment picks the reply; the server stops by itself after a minute.
"""
import http.server
import sys
import threading
import time

REPLIES = {
    "same": (200, b"OK:1.1.3.0"),
    "newline": (200, b"OK:1.2.0.0\r\n"),
    "older": (200, b"OK:1.0.0.0"),
    "bare": (200, b"OK:"),
    "lower": (200, b"ok:1.2.0.0"),
    "html": (200, b"<html>busy</html>"),
    "error500": (500, b"OK:1.2.0.0"),
    "notfound": (404, b"OK:1.2.0.0"),
    "big": (200, b"OK:" + b"9" * (2 * 1024 * 1024)),
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        variant = self.path.strip("/").split("/")[0]
        if variant == "slow":
            time.sleep(3)
            status, body = 200, b"OK:1.2.0.0"
        elif variant == "echo":
            status = 200
            body = ("OK:%s|%s|%s" % (self.path, self.headers.get("User-Agent"),
                                     self.headers.get("Accept"))).encode()
        else:
            status, body = REPLIES.get(variant, (404, b""))
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Timer(60, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
