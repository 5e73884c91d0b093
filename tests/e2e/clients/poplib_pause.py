#!/usr/bin/env python3
"""Downloads a POP3 maildrop with Python's poplib, pausing after the first message.

usage: poplib_pause.py PORT USER PASSWORD
Prints "retrieved 1" after RETR 1, then waits for a line on standard input before it asks for the
others; prints "retrieved N" for each that comes and "refused N REPLY" for the first refused one,
after which it quits as a client does.
"""
import poplib
import sys

from poplib_client import log_in


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    client = log_in(port, user, password)
    count, _ = client.stat()
    for number in range(1, count + 1):
        try:
            client.retr(number)
        except poplib.error_proto as refusal:
            print(f"refused {number} {refusal.args[0].decode()}", flush=True)
            break
        print(f"retrieved {number}", flush=True)
        if number == 1:
            sys.stdin.readline()
    client.quit()


if __name__ == "__main__":
    main()
