#!/usr/bin/env python3
"""Downloads every message of a POP3 maildrop with Python's poplib, as a mail client would.

usage: poplib_download.py PORT USER PASSWORD OUTDIR
Writes OUTDIR/N for message N: the lines poplib received (dot-stuffing undone), each ended by CR LF.
Prints the STAT answer. Exits non-zero on any error.
"""
import os
import poplib
import sys


def main():
    port, user, password, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    client = poplib.POP3("127.0.0.1", port, timeout=30)
    client.user(user)
    client.pass_(password)
    count, size = client.stat()
    print(f"{count} {size}")
    client.list()
    client.uidl()
    for number in range(1, count + 1):
        _, lines, _ = client.retr(number)
        with open(os.path.join(outdir, str(number)), "wb") as out:
            out.write(b"".join(line + b"\r\n" for line in lines))
    client.quit()


if __name__ == "__main__":
    main()
