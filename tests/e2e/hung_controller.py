#!/usr/bin/env python3
"""A controller on loopback TCP that misbehaves in one way, for the service's tests.

It prints its display (an input line and a date line) every half second and answers "DV"
and "DI" as a V28 controller does. Then, by its mode:
  ignore   takes no "DS", "DR" or "DG": it goes on printing its display
  endless  answers "DS" with history lines as fast as the link takes them, never "END"
It prints "PORT <n>" when it listens and "CMD <letter>" for every command it gets; a new
connection replaces the old one, as a converter's does.
"""

import random
import socket
import sys
import threading
import time

FIRMWARE = b"veridaneI V28 EN\r\n"
MEMORY = b"7500 10000 END\r\n"
HISTORY_LINE = b"01.03. 10:00\t7.1\t1\tx\tx\tx\tx\tx\tx\r\n"


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Connection:
    def __init__(self, sock, mode):
        self.sock = sock
        self.mode = mode
        self.flooding = False
        self.closed = False
        self.lock = threading.Lock()

    def send(self, data):
        try:
            with self.lock:
                self.sock.sendall(data)
            return True
        except OSError:
            self.closed = True
            return False

    def display(self):
        while not self.closed:
            if not self.flooding:
                now = time.localtime()
                date = time.strftime("E%H:%M    Mi, %d.%m.", now).encode()
                if not self.send(b"E1 (Te )  20.0   C\r\n" + date + b"\r\n"):
                    return
            time.sleep(0.5)

    def flood(self):
        block = HISTORY_LINE * 2000
        self.send(b"Datum\tE1\tE2\tE3\tE4\tE5\tE6\tE7\tE8\r\n")
        while not self.closed:
            if not self.send(block):
                return

    def read(self):
        pending_d = False
        while not self.closed:
            try:
                data = self.sock.recv(4096)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                return
            for byte in data:
                letter = chr(byte)
                if pending_d:
                    pending_d = False
                    say("CMD " + letter)
                    self.command(letter)
                elif letter == "D":
                    pending_d = True

    def command(self, letter):
        if letter == "V":
            self.send(FIRMWARE)
        elif letter == "I":
            self.send(MEMORY)
        elif letter == "S" and self.mode == "endless" and not self.flooding:
            self.flooding = True
            threading.Thread(target=self.flood, daemon=True).start()


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "ignore"
    # The device table stores ports as SMALLINT: a port below 32768.
    server = None
    for _ in range(200):
        candidate = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            candidate.bind(("127.0.0.1", random.randint(20000, 32767)))
            server = candidate
            break
        except OSError:
            candidate.close()
    if server is None:
        sys.exit("no free port below 32768")
    server.listen(4)
    say("PORT %d" % server.getsockname()[1])
    current = None
    while True:
        sock, _ = server.accept()
        if current:
            current.closed = True
            try:
                current.sock.close()
            except OSError:
                pass
        current = Connection(sock, mode)
        threading.Thread(target=current.display, daemon=True).start()
        threading.Thread(target=current.read, daemon=True).start()


if __name__ == "__main__":
    main()
