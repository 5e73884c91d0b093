#!/usr/bin/env python3
"""Downloads every message of a POP3 maildrop with Python's poplib, as a mail client would.

usage: poplib_download.py PORT USER PASSWORD OUTDIR
Writes OUTDIR/N for message N: the lines poplib received (dot-stuffing undone), each ended by CR LF.
Prints the STAT answer. Exits non-zero on any error.
"""
import sys

from poplib_client import log_in, save_message


def main():
    port, user, password, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    client = log_in(port, user, password)
    count, size = client.stat()
    print(f"{count} {size}")
    client.list()
    client.uidl()
    for number in range(1, count + 1):
        save_message(client, number, outdir)
    client.quit()


if __name__ == "__main__":
    main()
