#!/usr/bin/env python3
"""Retrieves only the given messages of a POP3 maildrop with Python's poplib.

usage: poplib_retrieve.py PORT USER PASSWORD OUTDIR N [N...]
Writes OUTDIR/N for each message N asked for: the lines poplib received (dot-stuffing undone),
each ended by CR LF. Prints one line "N SIZE" per message of the LIST answer. Exits non-zero on
any error.
"""
import sys

from poplib_client import log_in, save_message


def main():
    port, user, password, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    client = log_in(port, user, password, timeout=60)
    for line in client.list()[1]:
        print(line.decode("ascii"))
    for number in (int(n) for n in sys.argv[5:]):
        save_message(client, number, outdir)
    client.quit()


if __name__ == "__main__":
    main()
