#!/usr/bin/env python3
"""Downloads every message of a POP3 maildrop with Python's poplib and records what LIST said.

usage: poplib_download_listed.py PORT USER PASSWORD OUTDIR
Writes OUTDIR/N for message N: the lines poplib received (dot-stuffing undone), each ended by CR LF.
Prints one line "N SIZE" per message of the LIST answer. Exits non-zero on any error.
"""
import sys

from poplib_client import log_in, save_message


def main():
    port, user, password, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    client = log_in(port, user, password)
    _, listing, _ = client.list()
    for line in listing:
        print(line.decode("ascii"))
    for number in range(1, len(listing) + 1):
        save_message(client, number, outdir)
    client.quit()


if __name__ == "__main__":
    main()
