#!/usr/bin/env python3
"""Retrieves only the given messages of a POP3 maildrop with Python's poplib.

usage: poplib_retrieve.py PORT USER PASSWORD OUTDIR N [N...]
Writes OUTDIR/N for each message N asked for: the lines poplib received (dot-stuffing undone),
each ended by CR LF. Prints one line "N SIZE" per message of the LIST answer. Exits non-zero on
any error.
"""
import os
import poplib
import sys


def main():
    port, user, password, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    client = poplib.POP3("127.0.0.1", port, timeout=60)
    client.user(user)
    client.pass_(password)
    for line in client.list()[1]:
        print(line.decode("ascii"))
    for number in (int(n) for n in sys.argv[5:]):
        _, lines, _ = client.retr(number)
        with open(os.path.join(outdir, str(number)), "wb") as out:
            out.write(b"".join(line + b"\r\n" for line in lines))
    client.quit()


if __name__ == "__main__":
    main()
