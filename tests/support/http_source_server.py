#!/usr/bin/python3
"""A scripted HTTP and HTTPS peer for the import sources' downloads.

Started by scripts/lib/services.sh on Debian's Python (standard library only).
The HTTPS listener uses the run's test certificate and refuses a handshake
that names no server; the plain listener serves the same paths. Each request
is counted under its whole target (path and query), so that tests running at
the same time tell their requests apart by a query of their own; GET
/count?target=<target> answers that count.

  /price.php            a CSV body with its length
  /sheet.php            Content-Disposition with filename*=UTF-8''Preis%20Liste.xlsx
  /zipbody              a body starting "PK\\x03\\x04"
  /xmlbody              a byte-order mark, then "<"
  /redirect             302 to /price.php
  /unavailable          503
  /reset                headers with a length, then a reset connection
  /stall                headers with a length, then silence for 30 s
  /cut-once             the first request of a target: half the body, then
                        closed; later ones the whole body
  /chunked              a chunked body without a length
  /auth                 401 unless Basic "user:secret"
  /big?bytes=N          N bytes streamed (the benchmark)
  /orderszip            a zip archive (no extension): a folder, then
                        "export/orders.csv", then "second.csv"
  /folderszip           a zip archive holding folders only
  /fail-thrice          503 for the first three requests of a target, then
                        the CSV body
"""

import argparse
import base64
import socket
import ssl
import struct
import threading
import time
import io
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

CSV_BODY = b"sku;name;price\r\n" + b"".join(
    b"SKU-%03d;Item %d;%d.50\r\n" % (i, i, i) for i in range(1, 41))
ORDERS_CSV = b"order_id;total\r\n1;10.00\r\n2;20.00\r\n"


def make_zip(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            if data is None:
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return out.getvalue()


ORDERS_ZIP = make_zip([("export/", None), ("export/orders.csv", ORDERS_CSV),
                       ("second.csv", b"not;this\r\n")])
FOLDERS_ZIP = make_zip([("a/", None), ("a/b/", None)])
COUNTS = {}
COUNTS_LOCK = threading.Lock()


class SourceHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def count(self):
        with COUNTS_LOCK:
            COUNTS[self.path] = COUNTS.get(self.path, 0) + 1
            return COUNTS[self.path]

    def send_body(self, body, content_type="text/csv", extra=None):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = urlsplit(self.path)
        path = parts.path
        query = parse_qs(parts.query)
        if path == "/count":
            target = query.get("target", [""])[0]
            with COUNTS_LOCK:
                body = str(COUNTS.get(target, 0)).encode()
            self.send_body(body, "text/plain")
            return
        seen = self.count()
        if path == "/price.php":
            self.send_body(CSV_BODY)
        elif path == "/sheet.php":
            self.send_body(b"sheet bytes", "application/octet-stream", {
                "Content-Disposition": "attachment; filename*=UTF-8''Preis%20Liste.xlsx"})
        elif path == "/zipbody":
            self.send_body(b"PK\x03\x04" + b"\0" * 60, "application/octet-stream")
        elif path == "/orderszip":
            self.send_body(ORDERS_ZIP, "application/octet-stream")
        elif path == "/fail-thrice" and seen <= 3:
            body = b"busy"
            self.send_response(503)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path == "/fail-thrice":
            self.send_body(CSV_BODY)
        elif path == "/folderszip":
            self.send_body(FOLDERS_ZIP, "application/octet-stream")
        elif path == "/xmlbody":
            self.send_body(b"\xef\xbb\xbf<?xml version=\"1.0\"?><rows/>", "text/xml")
        elif path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/price.php?" + parts.query)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/unavailable":
            body = b"busy"
            self.send_response(503)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path == "/reset":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
            self.close_connection = True
        elif path == "/cut-once":
            body = CSV_BODY
            if seen == 1:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.send_body(body)
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/csv")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(CSV_BODY), 100):
                chunk = CSV_BODY[start:start + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") != expected:
                body = b"who are you"
                self.send_response(401)
                self.send_header("WWW-Authenticate", "Basic realm=\"sources\"")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                self.send_body(CSV_BODY)
        elif path == "/big":
            total = int(query.get("bytes", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(total))
            self.end_headers()
            block = (b"0123456789abcdef" * 4096)
            left = total
            while left > 0:
                piece = block if left >= len(block) else block[:left]
                self.wfile.write(piece)
                left -= len(piece)
        else:
            body = b"not here"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--https-port", type=int, required=True)
    parser.add_argument("--http-port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    def require_server_name(sock, server_name, ctx):
        if not server_name:
            return ssl.ALERT_DESCRIPTION_UNRECOGNIZED_NAME
        return None

    context.sni_callback = require_server_name

    class TlsServer(ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            sock, addr = super().get_request()
            return context.wrap_socket(sock, server_side=True,
                                       do_handshake_on_connect=False), addr

        def finish_request(self, request, client_address):
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                request.close()
                return
            super().finish_request(request, client_address)

    class PlainServer(ThreadingHTTPServer):
        daemon_threads = True

    tls = TlsServer(("127.0.0.1", args.https_port), SourceHandler)
    plain = PlainServer(("127.0.0.1", args.http_port), SourceHandler)
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    tls.serve_forever()


if __name__ == "__main__":
    main()
