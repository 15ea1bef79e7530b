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
  POST /_signin            client_id: the tokens of a finished sign-in of that
                           client, as the code exchange answers them (for a
                           program run that cannot show a browser: the tour)
  POST /_script            client_id, kind, action: the next request of that
                           kind for that client does what the action says
                           (kinds "auth": no_state, wrong_state, access_denied,
                           favicon; "token": 400, 401, delay:<seconds>[:<action>],
                           no_refresh, no_id, no_access, expires_x; "api": 401,
                           delay:<seconds>[:<action>];
                           "revoke": 500, leaving the token valid;
                           "email": the address the identity tokens carry)

Sheets v4, under /v4/spreadsheets (a known bearer token needed; the range is
one percent-encoded path segment, the method after it a literal ":name"):
  GET  /<id>?fields=...          the spreadsheet; the top-level members the
                                 selectors name ("sheets(properties)" keeps
                                 "sheets")
  GET  /<id>/values/<range>      the cells of an A1 or row range ("values"
                                 left out when there are none)
  POST /<id>/values/<range>:append   USER_ENTERED or RAW; answers "tableRange"
                                 (the data extent, absent for an empty sheet)
                                 and appends after the last filled row; a cell
                                 over 50000 characters is refused with 400
  POST /<id>/values/<range>:clear
  POST /<id>:batchUpdate         addSheet (400 for a title the file has)
  POST /_sheets                  JSON {"id", "title", "sheets": [{"title",
                                 "rows": [[...]], "rowCount", "columnCount"}]}:
                                 creates or replaces a spreadsheet
  GET  /_sheets/<id>             the stored spreadsheet with every cell as
                                 {"v": text, "t": "text"|"number"|"date"|
                                 "formula"|"bool"}
Drive v3 (a known bearer token needed; each client id has a drive of its own):
  GET  /drive/v3/files           q (the part of the query language the client
                                 sends: trashed =, ' in parents, mimeType =,
                                 name contains, and, or, brackets, quotes with
                                 backslash escapes; 400 for anything else),
                                 pageSize (at most 1000; 100 when not given),
                                 pageToken, orderBy "name" or "folder,name"
  GET  /drive/v3/files/<id>      one file; "root" is the drive's root folder
  POST /drive/v3/files           creates the file of the JSON body
  GET  /drive/v3/about           user, storageQuota, maxImportSizes; the next
                                 one answers 403 after /_script kind "about"
                                 action "403"
  POST /_drive                   JSON {"client_id", "files": [{"id", "name",
                                 "mimeType", "parents", "size", "owners",
                                 "modifiedTime", "trashed"}]}: the drive's files
  POST /_sheets_script           form id, op ("append", "clear", "get",
                                 "batchUpdate"), nth (counted from the next
                                 one), status (429, 500, ...), always ("1":
                                 that one and every later one)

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
from urllib.parse import parse_qs, unquote, urlencode, urlsplit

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
SHEETS = {}  # spreadsheet id -> {"title", "sheets": [sheet]}
SHEET_SCRIPTS = {}  # (spreadsheet id, op) -> {"count", "rules": [(nth, status, always)]}
DRIVES = {}  # client id -> {file id -> file}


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
        if path.startswith("/v4/spreadsheets/"):
            self.sheets_api(parts.path, query, body)
        elif path.startswith("/drive/v3/"):
            self.drive_api(path, query, body)
        elif path == "/_drive" and self.command == "POST":
            spec = json.loads(body.decode("utf-8"))
            with LOCK:
                DRIVES[spec["client_id"]] = {f["id"]: f for f in spec.get("files", [])}
            self.answer(200, {"ok": True})
        elif path == "/_sheets" and self.command == "POST":
            sheets_load(json.loads(body.decode("utf-8")))
            self.answer(200, {"ok": True})
        elif path.startswith("/_sheets/") and self.command == "GET":
            with LOCK:
                book = SHEETS.get(unquote(path[len("/_sheets/"):]))
                self.answer(200 if book else 404, book or {"error": "not_found"})
        elif path == "/_sheets_script" and self.command == "POST":
            with LOCK:
                entry = SHEET_SCRIPTS.setdefault((form.get("id", ""), form.get("op", "")),
                                                 {"count": 0, "rules": []})
                entry["rules"].append((entry["count"] + int(form.get("nth", "1")),
                                       int(form.get("status", "500")),
                                       form.get("always") == "1"))
            self.answer(200, {"ok": True})
        elif path == "/o/oauth2/v2/auth" and self.command == "GET":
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
        elif path == "/_signin" and self.command == "POST" and form.get("client_id"):
            refresh = "rt-" + secrets.token_urlsafe(24)
            access = "at-" + secrets.token_urlsafe(24)
            with LOCK:
                REFRESH[refresh] = {"client_id": form["client_id"], "revoked": False}
                ACCESS[access] = (form["client_id"], refresh)
            self.answer(200, {"access_token": access, "expires_in": 3599, "scope": SCOPES,
                              "token_type": "Bearer", "refresh_token": refresh,
                              "id_token": id_token(form["client_id"])})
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

    def api_client(self):
        """The client id of the request's bearer token; None (after a 401) when unknown."""
        header = self.headers.get("Authorization", "")
        token = header[7:] if header.startswith("Bearer ") else ""
        with LOCK:
            client_id = ACCESS.get(token, (None, None))[0]
        if client_id is None:
            self.answer(401, {"error": {"code": 401, "message": "unknown token",
                                        "status": "UNAUTHENTICATED"}})
        return client_id

    def api_error(self, status, message):
        names = {400: "INVALID_ARGUMENT", 404: "NOT_FOUND", 429: "RESOURCE_EXHAUSTED",
                 500: "INTERNAL", 503: "UNAVAILABLE"}
        self.answer(status, {"error": {"code": status, "message": message,
                                       "status": names.get(status, "UNKNOWN")}})

    def sheets_api(self, raw_path, query, body):
        client_id = self.api_client()
        if client_id is None:
            return
        action = next_action(client_id, "api")
        if action == "401":
            self.answer(401, {"error": {"code": 401, "message": "scripted 401"}})
            return
        rest = raw_path[len("/v4/spreadsheets/"):]
        segments = rest.split("/")
        op = "get"
        last = segments[-1]
        if ":" in last:
            last, op = last.rsplit(":", 1)
            segments[-1] = last
        segments = [unquote(s) for s in segments]
        book_id = segments[0]
        try:
            payload = json.loads(body.decode("utf-8")) if body else {}
        except ValueError:
            self.api_error(400, "Invalid JSON payload received.")
            return
        with LOCK:
            status = sheets_scripted(book_id, op)
            book = SHEETS.get(book_id)
            if status:
                result = (status, "Scripted %d for %s." % (status, op))
            elif book is None:
                result = (404, "Requested entity was not found.")
            elif len(segments) == 1 and op == "get" and self.command == "GET":
                result = (200, sheets_meta(book_id, book, query.get("fields", "")))
            elif len(segments) == 1 and op == "batchUpdate" and self.command == "POST":
                result = sheets_batch_update(book_id, book, payload)
            elif len(segments) == 3 and segments[1] == "values":
                result = sheets_values(book_id, book, segments[2], op, self.command,
                                       query, payload)
            else:
                result = (404, "Unknown method.")
        if isinstance(result[1], str):
            self.api_error(result[0], result[1])
        else:
            self.answer(result[0], result[1])

    def drive_api(self, path, query, body):
        client_id = self.api_client()
        if client_id is None:
            return
        root_id = "root-" + client_id[:12]
        with LOCK:
            drive = DRIVES.setdefault(client_id, {})
            drive.setdefault(root_id, {"id": root_id, "name": "My Drive",
                                       "mimeType": "application/vnd.google-apps.folder"})
        if path == "/drive/v3/about" and self.command == "GET":
            if next_action(client_id, "about") == "403":
                self.api_error(403, "The user has not granted the app access to Drive.")
                return
            self.answer(200, {"user": {"displayName": "Shop Owner", "me": True,
                                       "emailAddress": "shop.owner@example.test"},
                              "storageQuota": {"limit": "16106127360", "usage": "1024"},
                              "maxImportSizes": {"application/vnd.google-apps.spreadsheet":
                                                 "104857600"}})
            return
        if path.startswith("/drive/v3/files/") and self.command == "GET":
            file_id = unquote(path[len("/drive/v3/files/"):])
            if file_id == "root":
                file_id = root_id
            with LOCK:
                found = drive.get(file_id)
            if found is None:
                self.api_error(404, "File not found: %s." % file_id)
            else:
                self.answer(200, found)
            return
        if path == "/drive/v3/files" and self.command == "POST":
            try:
                new = json.loads(body.decode("utf-8"))
            except ValueError:
                self.api_error(400, "Invalid JSON payload received.")
                return
            if next_action(client_id, "create") == "500":
                self.api_error(500, "Internal Error")
                return
            new = dict(new)
            new["id"] = "file-" + secrets.token_hex(6)
            new.setdefault("parents", [root_id])
            new["modifiedTime"] = "2024-05-01T10:00:00.000Z"
            new["owners"] = [{"displayName": "Shop Owner", "me": True}]
            with LOCK:
                drive[new["id"]] = new
            self.answer(200, new)
            return
        if path == "/drive/v3/files" and self.command == "GET":
            try:
                test = drive_query(query.get("q", ""), root_id)
            except ValueError as e:
                self.api_error(400, "Invalid Value: " + str(e))
                return
            size = int(query.get("pageSize", "100"))
            if size < 1 or size > 1000:
                self.api_error(400, "Invalid Value: pageSize")
                return
            with LOCK:
                files = [f for f in drive.values() if test(f)]
            folder = "application/vnd.google-apps.folder"
            if "folder" in query.get("orderBy", ""):
                files.sort(key=lambda f: (f.get("mimeType") != folder, f.get("name", "")))
            else:
                files.sort(key=lambda f: f.get("name", ""))
            start = int(query.get("pageToken") or 0)
            page = files[start:start + size]
            answer = {"kind": "drive#fileList", "incompleteSearch": False, "files": page}
            if start + size < len(files):
                answer["nextPageToken"] = str(start + size)
            self.answer(200, answer)
            return
        self.api_error(404, "Unknown method.")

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


def drive_tokens(text):
    tokens, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch.isspace():
            i += 1
        elif ch in "()":
            tokens.append(ch)
            i += 1
        elif ch == "'":
            value, i = "", i + 1
            while True:
                if i >= len(text):
                    raise ValueError("unclosed quote")
                if text[i] == "\\" and i + 1 < len(text):
                    value += text[i + 1]
                    i += 2
                elif text[i] == "'":
                    i += 1
                    break
                else:
                    value += text[i]
                    i += 1
            tokens.append(("str", value))
        elif ch == "=":
            tokens.append("=")
            i += 1
        else:
            word = ""
            while i < len(text) and not text[i].isspace() and text[i] not in "()='":
                word += text[i]
                i += 1
            tokens.append(word)
    return tokens


def drive_query(text, root_id):
    """A test over a file for the query; ValueError for what the peer does not parse."""
    tokens = drive_tokens(text)
    pos = [0]

    def peek():
        return tokens[pos[0]] if pos[0] < len(tokens) else None

    def take():
        token = peek()
        if token is None:
            raise ValueError("unexpected end")
        pos[0] += 1
        return token

    def condition():
        token = take()
        if token == "(":
            test = disjunction()
            if take() != ")":
                raise ValueError("missing bracket")
            return test
        if isinstance(token, tuple):
            value = token[1]
            if take() != "in" or take() != "parents":
                raise ValueError("only '...' in parents")
            value = root_id if value == "root" else value
            return lambda f: value in f.get("parents", [])
        if token == "trashed":
            if take() != "=":
                raise ValueError("trashed needs =")
            flag = take()
            if flag not in ("True", "False", "true", "false"):
                raise ValueError("trashed takes True or False")
            wanted = flag.lower() == "true"
            return lambda f: bool(f.get("trashed", False)) == wanted
        if token == "mimeType":
            if take() != "=":
                raise ValueError("mimeType needs =")
            value = take()
            if not isinstance(value, tuple):
                raise ValueError("mimeType needs a quoted value")
            return lambda f: f.get("mimeType") == value[1]
        if token == "name":
            if take() != "contains":
                raise ValueError("name needs contains")
            value = take()
            if not isinstance(value, tuple):
                raise ValueError("name needs a quoted value")
            return lambda f: value[1].lower() in f.get("name", "").lower()
        raise ValueError("unknown term %r" % (token,))

    def conjunction():
        tests = [condition()]
        while peek() == "and":
            take()
            tests.append(condition())
        return lambda f: all(t(f) for t in tests)

    def disjunction():
        tests = [conjunction()]
        while peek() == "or":
            take()
            tests.append(conjunction())
        return lambda f: any(t(f) for t in tests)

    if not tokens:
        return lambda f: True
    test = disjunction()
    if peek() is not None:
        raise ValueError("unexpected %r" % (peek(),))
    return test


def sheets_load(spec):
    sheets = []
    for index, sheet in enumerate(spec.get("sheets", [])):
        rows = [[{"v": str(v), "t": "text"} for v in row] for row in sheet.get("rows", [])]
        sheets.append({"sheetId": sheet.get("sheetId", index * 1000 + 7), "title": sheet["title"],
                       "index": index, "rowCount": sheet.get("rowCount", max(1000, len(rows))),
                       "columnCount": sheet.get("columnCount", 26), "rows": rows})
    with LOCK:
        SHEETS[spec["id"]] = {"title": spec.get("title", "Spreadsheet"), "sheets": sheets}
        for key in [k for k in SHEET_SCRIPTS if k[0] == spec["id"]]:
            del SHEET_SCRIPTS[key]


def sheets_scripted(book_id, op):
    """Counts the operation; the status a rule scripts for this one, else 0 (under LOCK)."""
    entry = SHEET_SCRIPTS.get((book_id, op))
    if entry is None:
        return 0
    entry["count"] += 1
    for nth, status, always in entry["rules"]:
        if entry["count"] == nth or (always and entry["count"] >= nth):
            return status
    return 0


def col_letters(index):
    letters = ""
    index += 1
    while index > 0:
        index, rem = divmod(index - 1, 26)
        letters = chr(65 + rem) + letters
    return letters


def col_index(letters):
    n = 0
    for ch in letters.upper():
        n = n * 26 + ord(ch) - 64
    return n - 1


def quote_title(title):
    if any(not (c.isalnum() or c == "_") for c in title):
        return "'" + title.replace("'", "''") + "'"
    return title


def parse_range(text, book):
    """(sheet, c1, r1, c2, r2) with 0-based columns and 1-based rows (None: open)."""
    if "!" in text:
        title, cells = text.rsplit("!", 1)
    else:
        title, cells = text, ""
    if len(title) >= 2 and title[0] == "'" and title[-1] == "'":
        title = title[1:-1].replace("''", "'")
    sheet = next((s for s in book["sheets"] if s["title"] == title), None)
    if sheet is None:
        return None
    def part(p):
        letters = "".join(ch for ch in p if ch.isalpha())
        digits = "".join(ch for ch in p if ch.isdigit())
        return (col_index(letters) if letters else None, int(digits) if digits else None)
    if not cells:
        return (sheet, 0, 1, sheet["columnCount"] - 1, sheet["rowCount"])
    first, _, second = cells.partition(":")
    c1, r1 = part(first)
    c2, r2 = part(second) if second else (c1, r1)
    return (sheet, c1 if c1 is not None else 0, r1 if r1 is not None else 1,
            c2 if c2 is not None else sheet["columnCount"] - 1,
            r2 if r2 is not None else sheet["rowCount"])


def data_extent(sheet):
    """(last filled row, last filled column index) over the sheet, (0, -1) when empty."""
    last_row, last_col = 0, -1
    for r, row in enumerate(sheet["rows"], start=1):
        filled = [i for i, cell in enumerate(row) if cell["v"] != ""]
        if filled:
            last_row = r
            last_col = max(last_col, filled[-1])
    return last_row, last_col


def typed_cell(text, option):
    if option != "USER_ENTERED":
        return {"v": text, "t": "text"}
    if text.startswith("'"):
        return {"v": text[1:], "t": "text"}
    if text.startswith("="):
        return {"v": text, "t": "formula"}
    try:
        float(text)
        return {"v": text, "t": "number"}
    except ValueError:
        pass
    if len(text) == 10 and text[4] == "-" and text[7] == "-" and \
            text[:4].isdigit() and text[5:7].isdigit() and text[8:].isdigit():
        return {"v": text, "t": "date"}
    if text.upper() in ("TRUE", "FALSE"):
        return {"v": text.upper(), "t": "bool"}
    return {"v": text, "t": "text"}


def sheet_properties(sheet):
    return {"sheetId": sheet["sheetId"], "title": sheet["title"], "index": sheet["index"],
            "sheetType": "GRID", "gridProperties": {"rowCount": sheet["rowCount"],
                                                    "columnCount": sheet["columnCount"]}}


def sheets_meta(book_id, book, fields):
    full = {"spreadsheetId": book_id,
            "properties": {"title": book["title"], "locale": "en_US",
                           "autoRecalc": "ON_CHANGE", "timeZone": "Etc/GMT"},
            "sheets": [{"properties": sheet_properties(s)} for s in book["sheets"]],
            "spreadsheetUrl": "https://docs.example.test/spreadsheets/d/%s/edit" % book_id}
    if not fields:
        return full
    names, depth, name = set(), 0, ""
    for ch in fields + ",":
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            names.add(name.strip())
            name = ""
        elif depth == 0:
            name += ch
    return {k: v for k, v in full.items() if k in names}


def sheets_batch_update(book_id, book, payload):
    replies = []
    for request in payload.get("requests", []):
        add = request.get("addSheet")
        if add is None:
            return (400, "Unsupported request.")
        title = add.get("properties", {}).get("title", "")
        if any(s["title"] == title for s in book["sheets"]):
            return (400, 'Invalid requests[0].addSheet: A sheet with the name "%s" already '
                         'exists. Please enter another name.' % title)
        sheet = {"sheetId": 100000 + len(book["sheets"]), "title": title or
                 "Sheet%d" % (len(book["sheets"]) + 1), "index": len(book["sheets"]),
                 "rowCount": 1000, "columnCount": 26, "rows": []}
        book["sheets"].append(sheet)
        replies.append({"addSheet": {"properties": sheet_properties(sheet)}})
    return (200, {"spreadsheetId": book_id, "replies": replies})


def sheets_values(book_id, book, range_text, op, method, query, payload):
    parsed = parse_range(range_text, book)
    if parsed is None:
        return (400, "Unable to parse range: " + range_text)
    sheet, c1, r1, c2, r2 = parsed
    title = quote_title(sheet["title"])
    if op == "get" and method == "GET":
        values = []
        for r in range(r1, min(r2, len(sheet["rows"])) + 1):
            row = sheet["rows"][r - 1][c1:c2 + 1]
            texts = [cell["v"] for cell in row]
            while texts and texts[-1] == "":
                texts.pop()
            values.append(texts)
        while values and not values[-1]:
            values.pop()
        answer = {"range": "%s!%s%d:%s%d" % (title, col_letters(c1), r1, col_letters(c2),
                                             min(r2, sheet["rowCount"])),
                  "majorDimension": "ROWS"}
        if values:
            answer["values"] = values
        return (200, answer)
    if op == "append" and method == "POST":
        option = query.get("valueInputOption", "")
        if option not in ("RAW", "USER_ENTERED"):
            return (400, "Invalid valueInputOption: " + option)
        rows = payload.get("values", [])
        for row in rows:
            for cell in row:
                if not isinstance(cell, str):
                    return (400, "The test peer takes texts only.")
                if len(cell) > 50000:
                    return (400, "Your input contains more than the maximum of 50000 "
                                 "characters in a single cell.")
        last_row, last_col = data_extent(sheet)
        answer = {"spreadsheetId": book_id}
        if last_row > 0:
            first_row = next(r for r, row in enumerate(sheet["rows"], start=1)
                             if any(cell["v"] != "" for cell in row))
            end = "" if (last_row == first_row and last_col == 0) else \
                ":%s%d" % (col_letters(last_col), last_row)
            answer["tableRange"] = "%s!A%d%s" % (title, first_row, end)
        written = [row for row in rows if row]
        if written:
            while len(sheet["rows"]) < last_row:
                sheet["rows"].append([])
            del sheet["rows"][last_row:]
            for row in written:
                sheet["rows"].append([typed_cell(cell, option) for cell in row])
            width = max(len(row) for row in written)
            sheet["rowCount"] = max(sheet["rowCount"], len(sheet["rows"]))
            sheet["columnCount"] = max(sheet["columnCount"], width)
            answer["updates"] = {
                "spreadsheetId": book_id,
                "updatedRange": "%s!A%d:%s%d" % (title, last_row + 1, col_letters(width - 1),
                                                 last_row + len(written)),
                "updatedRows": len(written), "updatedColumns": width,
                "updatedCells": sum(len(row) for row in written)}
        else:
            answer["updates"] = {"spreadsheetId": book_id}
        return (200, answer)
    if op == "clear" and method == "POST":
        for r in range(r1, min(r2, len(sheet["rows"])) + 1):
            row = sheet["rows"][r - 1]
            for c in range(c1, min(c2 + 1, len(row))):
                row[c] = {"v": "", "t": "text"}
        return (200, {"spreadsheetId": book_id,
                      "clearedRange": "%s!A%d:%s%d" % (title, r1, col_letters(c2), r2)})
    return (404, "Unknown method.")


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
