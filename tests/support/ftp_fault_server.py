#!/usr/bin/python3
"""A scripted FTP server for the faults a real server will not make on demand.

Started by scripts/lib/services.sh on Debian's Python (python3-pyftpdlib).
Every user logs in with the run's FTP test password:

  tbuser            all rights; its folder holds "dos" and "odd", whose LIST
                    gives DOS-style and odd lines, "escape", whose LIST names
                    entries that would leave the folder ("../escape",
                    "sub/inner.txt", "..") beside its real file "kept.txt",
                    "cut.bin" (the connection is closed in the middle of its
                    download), "hang.bin" (its download never sends a byte),
                    and any file whose name begins "cut-once-" (cut like
                    "cut.bin" on its first download only)
  tbnomkd           every right but making folders
  tbuser@127.0.0.1  the login form of an FTP proxy ("user@host")
  tbmlsd            the only user offered MLST/MLSD
  tbssl             refused at USER with a 550 reply that names SSL

SIZE is refused for everyone and AUTH TLS is not offered. STOR of a file whose
name begins with "refuse-once-" is refused (451, before any data) the first
time that path is stored; STOR of a name holding "refuse-always-" every time. Each command
received is appended to the log file (the argument of PASS masked), after the
client's port and a blank, so that tests running at the same time can tell
their sessions apart.
"""

import argparse
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

DOS_LINES = [
    "01-15-24  09:30AM       <DIR>          images",
    "01-16-24  10:05PM                 1234 price list.csv",
    "12-31-99  11:59PM                    0 y2k.txt",
]
ODD_LINES = [
    "total 3",
    "drwxr-xr-x   2 owner group        4096 Jan 15 09:30 .",
    "drwxr-xr-x   2 owner group        4096 Jan 15 09:30 ..",
    "lrwxrwxrwx   1 owner group          11 Feb  2  2023 current -> export/2024",
    "-rw-r--r--   1 1000  1000       123456 Mar  3 12:00 name with  two  blanks.txt",
    "-rw-r--r--   1 owner            777 Apr  4  2022 no-group.csv",
    "this line is no listing line at all",
    "",
]
ESCAPE_LINES = [
    "drwxr-xr-x   2 owner group        4096 Jan 15 09:30 ..",
    "-rw-r--r--   1 owner group           7 Jan 15 09:30 ../escape",
    "-rw-r--r--   1 owner group           7 Jan 15 09:30 sub/inner.txt",
    "-rw-r--r--   1 owner group           4 Jan 15 09:30 kept.txt",
]
CUT_SIZE = 1 << 20


class FaultHandler(FTPHandler):
    log_path = None
    refused_once = set()
    cut_once = set()
    banner = "Tillbay scripted FTP server ready."

    def pre_process_command(self, line, cmd, arg):
        shown = "PASS ****" if cmd == "PASS" else line
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write("%d %s\n" % (self.remote_port, shown))
        super().pre_process_command(line, cmd, arg)

    def ftp_USER(self, line):
        if line == "tbssl":
            self.respond("550 SSL/TLS required on the control channel.")
            return
        super().ftp_USER(line)

    def ftp_FEAT(self, line):
        if self.username == "tbmlsd":
            return super().ftp_FEAT(line)
        push = self.push

        def without_mlst(data):
            kept = [l for l in data.split("\r\n") if "MLST" not in l]
            push("\r\n".join(kept))

        self.push = without_mlst
        try:
            return super().ftp_FEAT(line)
        finally:
            del self.push

    def ftp_MLSD(self, path):
        if self.username != "tbmlsd":
            self.respond("500 Command \"MLSD\" not understood.")
            return None
        return super().ftp_MLSD(path)

    def ftp_SIZE(self, path):
        self.respond("550 SIZE not allowed on this server.")

    def ftp_LIST(self, path):
        name = os.path.basename(os.path.normpath(path))
        if name in ("dos", "odd", "escape") and os.path.isdir(path):
            lines = {"dos": DOS_LINES, "odd": ODD_LINES, "escape": ESCAPE_LINES}[name]
            data = "".join(l + "\r\n" for l in lines).encode("utf-8")
            self.push_dtp_data(data, cmd="LIST")
            return path
        return super().ftp_LIST(path)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        refuse = "refuse-always-" in name
        if name.startswith("refuse-once-") and file not in FaultHandler.refused_once:
            FaultHandler.refused_once.add(file)
            refuse = True
        if refuse:
            self.respond("451 Requested action aborted: local error in processing.")
            return None
        return super().ftp_STOR(file, mode)

    def ftp_RETR(self, file):
        name = os.path.basename(file)
        if name == "hang.bin":
            # Opens the data connection and then stays silent.
            self.respond("150 File status okay. About to open data connection.")
            return None
        cut_first = name.startswith("cut-once-") and file not in FaultHandler.cut_once
        if cut_first:
            FaultHandler.cut_once.add(file)
        if name == "cut.bin" or cut_first:
            # A part of the file, then both connections are gone: no 226.
            self.respond("150 File status okay. About to open data connection.")
            if self.data_channel is not None:
                self.data_channel.socket.setblocking(True)
                self.data_channel.socket.sendall(b"x" * 65536)
            self.ioloop.call_later(0.05, self.close)
            return None
        return super().ftp_RETR(file)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    users = {
        "tbuser": "elradfmwMT",
        "tbnomkd": "elradfwMT",
        "tbuser@127.0.0.1": "elradfmwMT",
        "tbmlsd": "elradfmwMT",
    }
    for user, perm in users.items():
        home = os.path.join(args.root, user.replace("@", "_at_"))
        os.makedirs(home, exist_ok=True)
        authorizer.add_user(user, args.password, home, perm=perm)
    tbuser = os.path.join(args.root, "tbuser")
    for folder in ("dos", "odd", "escape"):
        os.makedirs(os.path.join(tbuser, folder), exist_ok=True)
    with open(os.path.join(tbuser, "escape", "kept.txt"), "wb") as f:
        f.write(b"kept")
    for name in ("cut.bin", "hang.bin"):
        with open(os.path.join(tbuser, name), "wb") as f:
            f.write(b"x" * CUT_SIZE)

    FaultHandler.authorizer = authorizer
    FaultHandler.log_path = args.log
    FaultHandler.passive_ports = None
    FaultHandler.masquerade_address = None
    FaultHandler.timeout = 600
    server = FTPServer(("127.0.0.1", args.port), FaultHandler)
    server.serve_forever()


if __name__ == "__main__":
    main()
