"""A mail client session against the test maildrop on 127.0.0.1:PORT, through poplib.

Prints what the client received, one item a line, for the calling test to compare."""

import poplib
import sys


def show(label, value):
    sys.stdout.buffer.write(label.encode() + b": " + value + b"\n")


def show_lines(label, lines):
    for line in lines:
        show(label, line)


def main():
    port = int(sys.argv[1])

    client = poplib.POP3("127.0.0.1", port, timeout=10)
    show("welcome", client.getwelcome().split(b" <")[0])
    show("user", client.user("alice"))
    show("pass", client.pass_("secret"))
    count, size = client.stat()
    show("stat", b"%d %d" % (count, size))
    reply, listing, _ = client.list()
    show("list", reply)
    show_lines("listing", listing)
    reply, uids, _ = client.uidl()
    show("uidl", reply)
    show_lines("uid", uids)
    for number in range(1, count + 1):
        reply, lines, octets = client.retr(number)
        show("retr", reply)
        show_lines("line", lines)
    try:
        client.retr(3)
    except poplib.error_proto as error:
        show("retr 3", error.args[0])
    show("quit", client.quit())

    client = poplib.POP3("127.0.0.1", port, timeout=10)
    show("apop", client.apop("alice", "secret"))
    show("stat", b"%d %d" % client.stat())
    show("quit", client.quit())


if __name__ == "__main__":
    main()
