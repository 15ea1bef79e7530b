#!/usr/bin/python3
"""The mail server of the tests: aiosmtpd on four loopback ports.

plain     no TLS, no authentication
starttls  STARTTLS with AUTH LOGIN and PLAIN; AUTH refused before TLS
tls       TLS from the first byte, with AUTH
silent    accepts connections and never answers

Every message is written to the messages folder (one .eml file each, in the
order they arrived) and every connection and command to the log, one line
each: "<port name> <connection number> <what>". A wrong password gets 535,
the recipient reject@example.test gets 550.
"""

import argparse
import itertools
import os
import signal
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--plain-port", type=int, required=True)
parser.add_argument("--starttls-port", type=int, required=True)
parser.add_argument("--tls-port", type=int, required=True)
parser.add_argument("--silent-port", type=int, required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--messages", required=True)
parser.add_argument("--log", required=True)
args = parser.parse_args()

os.makedirs(args.messages, exist_ok=True)
lock = threading.Lock()
connections = itertools.count(1)
messages = itertools.count(1)


def log(line):
    with lock:
        with open(args.log, "a", encoding="utf-8") as out:
            out.write(line + "\n")


class Handler:
    def __init__(self, name):
        self.name = name

    def tag(self, session):
        return "%s %s" % (self.name, getattr(session, "tb_number", "?"))

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        log("%s EHLO %s" % (self.tag(session), hostname))
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        log("%s MAIL %s" % (self.tag(session), address))
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        log("%s RCPT %s" % (self.tag(session), address))
        if address.lower() == "reject@example.test":
            return "550 5.7.1 Relaying denied for this recipient"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = next(messages)
        path = os.path.join(args.messages, "%04d.eml" % number)
        with open(path + ".part", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        os.rename(path + ".part", path)
        log("%s DATA %04d.eml from %s to %s" % (self.tag(session), number,
            envelope.mail_from, ",".join(envelope.rcpt_tos)))
        return "250 Message accepted for delivery"


def authenticator(name):
    def check(server, session, envelope, mechanism, auth_data):
        log("%s %s AUTH %s" % (name, getattr(session, "tb_number", "?"), mechanism))
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = (auth_data.login.decode("utf-8", "replace") == args.user
              and auth_data.password.decode("utf-8", "replace") == args.password)
        return AuthResult(success=ok, handled=False)
    return check


class LoggingSMTP(SMTP):
    def __init__(self, *a, tb_name="", **kw):
        super().__init__(*a, **kw)
        self.tb_name = tb_name

    def connection_made(self, transport):
        super().connection_made(transport)
        self.session.tb_number = next(connections)
        log("%s %s CONNECT" % (self.tb_name, self.session.tb_number))


class PortController(Controller):
    def __init__(self, name, handler, **kw):
        self.tb_name = name
        super().__init__(handler, **kw)

    def factory(self):
        return LoggingSMTP(self.handler, tb_name=self.tb_name, **self.SMTP_kwargs)


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    return context


controllers = [
    PortController("plain", Handler("plain"), hostname="127.0.0.1", port=args.plain_port,
                   server_hostname="localhost", ready_timeout=10),
    PortController("starttls", Handler("starttls"), hostname="127.0.0.1",
                   port=args.starttls_port, server_hostname="localhost", ready_timeout=10,
                   tls_context=tls_context(), authenticator=authenticator("starttls"),
                   auth_require_tls=True, auth_exclude_mechanism=["CRAM-MD5"]),
    PortController("tls", Handler("tls"), hostname="127.0.0.1", port=args.tls_port,
                   server_hostname="localhost", ready_timeout=10, ssl_context=tls_context(),
                   authenticator=authenticator("tls"), auth_require_tls=False),
]
for controller in controllers:
    controller.start()

silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
silent.bind(("127.0.0.1", args.silent_port))
silent.listen(16)
held = []


def hold():
    while True:
        try:
            connection, _ = silent.accept()
        except OSError:
            return
        log("silent %s CONNECT" % next(connections))
        held.append(connection)


threading.Thread(target=hold, daemon=True).start()

stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *_: stop.set())
signal.signal(signal.SIGINT, lambda *_: stop.set())
stop.wait()
for controller in controllers:
    controller.stop()
