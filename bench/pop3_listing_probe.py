#!/usr/bin/env python3
"""LIST and UIDL of every entry from a POP3 server on loopback, for bench/scale_compare.sh.

usage: pop3_listing_probe.py PORT PID ENTRIES

Logs in as bench/bench, then for LIST and for UIDL prints one line
  COMMAND first_s=S end_s=S lines=N bytes=B growth_kib=K
with the seconds from sending the command to the first listing line and to the final ".", and how
much process PID's resident memory rose above what it was at the command while it answered (its
high-water mark, reset first). Fails when a
reply does not hold ENTRIES lines numbered 1 to ENTRIES.
"""

import socket
import sys
import time


def status_kib(pid, name):
    with open("/proc/%s/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise SystemExit("no %s for process %s" % (name, pid))


def reset_high_water(pid):
    """Sets the process's high-water mark to its resident size now; returns that size."""
    with open("/proc/%s/clear_refs" % pid, "w") as clear:
        clear.write("5")
    return status_kib(pid, "VmRSS")


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.buffer = b""

    def line(self):
        while b"\r\n" not in self.buffer:
            self.more()
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def more(self):
        data = self.sock.recv(1 << 20)
        if not data:
            raise SystemExit("the server closed the connection")
        self.buffer += data

    def command(self, text):
        self.sock.sendall(text.encode() + b"\r\n")
        reply = self.line()
        if not reply.startswith(b"+OK"):
            raise SystemExit("%s: %r" % (text, reply))


def listing(client, command, pid, entries):
    before = reset_high_water(pid)
    start = time.monotonic()
    client.command(command)
    while not client.buffer:
        client.more()
    first = time.monotonic() - start
    chunks = [client.buffer]
    tail = client.buffer[-5:]
    client.buffer = b""
    while not (b"\r\n" + tail).endswith(b"\r\n.\r\n"):
        data = client.sock.recv(1 << 20)
        if not data:
            raise SystemExit("the server closed the connection during " + command)
        chunks.append(data)
        tail = (tail + data)[-5:]
    end = time.monotonic() - start
    growth = status_kib(pid, "VmHWM") - before
    body = b"".join(chunks)
    lines = body.split(b"\r\n")[:-2]
    if len(lines) != entries or lines[0].split()[0] != b"1" or lines[-1].split()[0] != str(entries).encode():
        raise SystemExit("%s: %d lines, expected %d" % (command, len(lines), entries))
    print("%s first_s=%.4f end_s=%.4f lines=%d bytes=%d growth_kib=%d" % (
        command, first, end, len(lines), len(body), growth))


def main():
    port, pid, entries = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    client = Client(port)
    client.line()
    client.command("USER bench")
    client.command("PASS bench")
    for command in ("LIST", "UIDL"):
        listing(client, command, pid, entries)
    client.sock.sendall(b"QUIT\r\n")


if __name__ == "__main__":
    main()
