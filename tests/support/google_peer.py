#!/usr/bin/python3
"""A stand-in for Google's sign-in and API hosts, for the cloud account tests.

Started by scripts/lib/services.sh on Debian's Python (standard library only),
over HTTPS with the run's test certificate. Its state lives in memory; every
request is appended to the log file as one JSON line (method, path, the whole
target, headers, body), which the tests read.

  GET  /o/oauth2/v2/auth   checks client id, redirect address, the five scopes
                           in order, state and the S256 challenge; then 302 to
                           <redirect_uri>/?code=...&state=...
  POST /token              the code exchange (code, verifier, redirect address)
                           and the refresh grant
  POST /revoke             token=... in the form body (a GET is refused)
  GET|POST /echo           the query, headers and body it received, as JSON
                           (with the status _status=N asks for); 401 for an
                           unknown bearer token
  GET  /always401          401, always
  GET  /login-redirect     sets a session cookie and sends the browser to
                           http://localhost/?code=abc&state=<state> (the
                           embedded sign-in window's test; also served on the
                           plain HTTP port)
  POST /_script            client_id, kind, action: the next request of that
                           kind for that client does what the action says
                           (kinds "auth": no_state, wrong_state, access_denied,
                           favicon; "token": 400, 401, delay:<seconds>[:<action>],
                           no_refresh, no_id, no_access, expires_x; "api": 401,
                           delay:<seconds>[:<action>];
                           "revoke": 500, leaving the token valid;
                           "email": the address the identity tokens carry)

Tests run at the same time against one peer: each uses a client id of its
own, and the scripted actions are kept per client id.
"""

import argparse
import base64
import hashlib
import json
import secrets
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit

SCOPES = " ".join([
    "email", "profile",
    "https://www.googleapis.com/auth/drive",
    "https://www.googleapis.com/auth/drive.file",
    "https://www.googleapis.com/auth/spreadsheets",
])

LOCK = threading.Lock()
SCRIPTS = {}  # (client_id, kind) -> [actions]
EMAILS = {}  # client_id -> address
CODES = {}  # code -> {client_id, redirect_uri, challenge}
REFRESH = {}  # refresh token -> {client_id, revoked}
ACCESS = {}  # access token -> (client_id, the refresh token it was issued for)
ARGS = None


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def next_action(client_id, kind):
    with LOCK:
        queue = SCRIPTS.get((client_id, kind))
        if queue:
            return queue.pop(0)
    return ""


def id_token(client_id):
    with LOCK:
        email = EMAILS.get(client_id, "shop.owner@example.test")
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    payload = b64url(json.dumps({
        "iss": ARGS.issuer, "aud": client_id, "email": email,
        "sub": "1000" + client_id[:6], "iat": int(time.time())}).encode())
    return header + "." + payload + ".c2lnbmF0dXJl"


class GoogleHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body):
        entry = {
            "method": self.command,
            "path": urlsplit(self.path).path,
            "target": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        }
        with LOCK:
            with open(ARGS.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")

    def answer(self, status, body, content_type="application/json", extra=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        self.handle_any(self.read_body())

    def handle_any(self, body):
        self.record(body)
        parts = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
        form = {k: v[0] for k, v in
                parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True).items()}
        path = parts.path
        if path == "/o/oauth2/v2/auth" and self.command == "GET":
            self.authorize(query)
        elif path == "/token" and self.command == "POST":
            self.token(form)
        elif path == "/revoke":
            self.revoke(form)
        elif path == "/echo":
            self.echo(parts.query, query, body)
        elif path == "/login-redirect":
            target = "http://localhost/?" + urlencode({"code": "abc", "state": query.get("state", "")})
            self.answer(302, "", "text/plain", {"Location": target,
                                               "Set-Cookie": "SID=test-session; Path=/"})
        elif path == "/always401":
            self.answer(401, {"error": {"code": 401, "message": "Request had invalid credentials."}})
        elif path == "/_script" and self.command == "POST":
            with LOCK:
                if form.get("kind") == "email":
                    EMAILS[form.get("client_id", "")] = form.get("action", "")
                else:
                    SCRIPTS.setdefault((form.get("client_id", ""), form.get("kind", "")),
                                       []).append(form.get("action", ""))
            self.answer(200, {"ok": True})
        else:
            self.answer(404, {"error": "not_found"})

    def authorize(self, q):
        problems = []
        if not q.get("client_id"):
            problems.append("client_id")
        if q.get("response_type") != "code":
            problems.append("response_type")
        if q.get("scope") != SCOPES:
            problems.append("scope")
        if not q.get("redirect_uri", "").startswith("http://localhost:"):
            problems.append("redirect_uri")
        if not q.get("state"):
            problems.append("state")
        if q.get("code_challenge_method") != "S256" or len(q.get("code_challenge", "")) != 43:
            problems.append("code_challenge")
        if problems:
            self.answer(400, "bad request: " + ", ".join(problems), "text/plain")
            return
        client_id = q["client_id"]
        code = "code-" + secrets.token_urlsafe(24)
        with LOCK:
            CODES[code] = {"client_id": client_id, "redirect_uri": q["redirect_uri"],
                           "challenge": q["code_challenge"]}
        action = next_action(client_id, "auth")
        target = q["redirect_uri"] + "/"
        params = {"code": code, "state": q["state"]}
        if action == "no_state":
            del params["state"]
        elif action == "wrong_state":
            params["state"] = "not-" + q["state"]
        elif action == "access_denied":
            params = {"error": "access_denied", "state": q["state"]}
        elif action == "favicon":
            target = q["redirect_uri"] + "/favicon.ico"
        self.answer(302, "", "text/plain", {"Location": target + "?" + urlencode(params)})

    def token(self, f):
        client_id = f.get("client_id", "")
        action = next_action(client_id, "token")
        if action.startswith("delay:"):
            # "delay:<seconds>" or "delay:<seconds>:<action after it>"
            _, seconds, *rest = action.split(":")
            time.sleep(float(seconds))
            action = rest[0] if rest else ""
        if action in ("400", "401"):
            self.answer(int(action), {"error": "invalid_request",
                                      "error_description": "scripted " + action})
            return
        if not f.get("client_secret"):
            self.answer(401, {"error": "invalid_client"})
            return
        grant = f.get("grant_type")
        refresh = None
        if grant == "authorization_code":
            with LOCK:
                entry = CODES.pop(f.get("code", ""), None)
            verifier = f.get("code_verifier", "")
            if (entry is None or entry["client_id"] != client_id
                    or entry["redirect_uri"] != f.get("redirect_uri")
                    or b64url(hashlib.sha256(verifier.encode()).digest()) != entry["challenge"]):
                self.answer(400, {"error": "invalid_grant"})
                return
            refresh = "rt-" + secrets.token_urlsafe(24)
            with LOCK:
                REFRESH[refresh] = {"client_id": client_id, "revoked": False}
        elif grant == "refresh_token":
            refresh_used = f.get("refresh_token", "")
            with LOCK:
                entry = REFRESH.get(refresh_used)
            if entry is None or entry["revoked"] or entry["client_id"] != client_id:
                self.answer(400, {"error": "invalid_grant",
                                  "error_description": "Token has been expired or revoked."})
                return
        else:
            self.answer(400, {"error": "unsupported_grant_type"})
            return
        access = "at-" + secrets.token_urlsafe(24)
        with LOCK:
            ACCESS[access] = (client_id, refresh if refresh is not None else refresh_used)
        answer = {"access_token": access, "expires_in": 3599, "scope": SCOPES,
                  "token_type": "Bearer", "id_token": id_token(client_id)}
        if refresh is not None:
            answer["refresh_token"] = refresh
        if action == "no_refresh":
            answer.pop("refresh_token", None)
        elif action == "no_id":
            answer.pop("id_token", None)
        elif action == "no_access":
            answer.pop("access_token", None)
        elif action == "expires_x":
            answer["expires_in"] = "x"
        self.answer(200, answer)

    def revoke(self, f):
        if self.command != "POST" or not f.get("token"):
            self.answer(400, {"error": "invalid_request"})
            return
        token = f["token"]
        with LOCK:
            owner = REFRESH.get(token, {}).get("client_id") or ACCESS.get(token, (None,))[0]
        if owner is not None and next_action(owner, "revoke") == "500":
            self.answer(500, {"error": "backend_error"})
            return
        with LOCK:
            if token in REFRESH:
                REFRESH[token]["revoked"] = True
                for access in [a for a, (_, r) in ACCESS.items() if r == token]:
                    del ACCESS[access]
                known = True
            else:
                known = ACCESS.pop(token, None) is not None
        self.answer(200 if known else 400, {} if known else {"error": "invalid_token"})

    def echo(self, raw_query, query, body):
        header = self.headers.get("Authorization", "")
        token = header[7:] if header.startswith("Bearer ") else ""
        with LOCK:
            client_id = ACCESS.get(token, (None, None))[0]
        if client_id is None:
            self.answer(401, {"error": {"code": 401, "message": "unknown token"}})
            return
        action = next_action(client_id, "api")
        if action.startswith("delay:"):
            _, seconds, *rest = action.split(":")
            time.sleep(float(seconds))
            action = rest[0] if rest else ""
        if action == "401":
            self.answer(401, {"error": {"code": 401, "message": "scripted 401"}})
            return
        status = int(query.get("_status", "200"))
        self.answer(status, {"method": self.command, "query": raw_query, "args": query,
                          "headers": {k: v for k, v in self.headers.items()},
                          "body": body.decode("utf-8", "replace")})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--issuer", required=True)
    parser.add_argument("--http-port", type=int, default=0)
    ARGS = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(ARGS.cert, ARGS.key)

    class TlsServer(ThreadingHTTPServer):
        daemon_threads = True

        # The handshake in the connection's own thread: a client that stalls
        # in it holds up no other.
        def finish_request(self, request, client_address):
            try:
                request = context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
            super().finish_request(request, client_address)

    if ARGS.http_port:
        plain = ThreadingHTTPServer(("127.0.0.1", ARGS.http_port), GoogleHandler)
        plain.daemon_threads = True
        threading.Thread(target=plain.serve_forever, daemon=True).start()
    TlsServer(("127.0.0.1", ARGS.port), GoogleHandler).serve_forever()


if __name__ == "__main__":
    main()
