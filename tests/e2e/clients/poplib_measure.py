#!/usr/bin/env python3
"""Measures a POP3 maildrop with poplib: the sizes the server gives and the octets it sends.

usage: poplib_measure.py PORT USER PASSWORD [MODE]
Prints "stat COUNT SIZE", then for every message "uid N UNIQUE-ID" and, unless MODE is "ids",
"size N LISTED RECEIVED", RECEIVED being the octets poplib counted on the wire for RETR N (line
ends included, doubled dots undone, the closing "." left out); a refused RETR prints
"refused N REPLY" instead.
"""
import poplib
import sys

from poplib_client import log_in


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    mode = sys.argv[4] if len(sys.argv) > 4 else "sizes"
    client = log_in(port, user, password)
    count, size = client.stat()
    print(f"stat {count} {size}")
    for line in client.uidl()[1]:
        print("uid " + line.decode())
    if mode != "ids":
        listed = {int(n): int(s) for n, s in (line.split() for line in client.list()[1])}
        for number in range(1, count + 1):
            try:
                _, _, octets = client.retr(number)
                print(f"size {number} {listed[number]} {octets}")
            except poplib.error_proto as refusal:
                print(f"refused {number} {refusal.args[0].decode()}")
    client.quit()


if __name__ == "__main__":
    main()
