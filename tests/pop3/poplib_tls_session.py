"""A poplib session over TLS against the test maildrop on 127.0.0.1:PORT, trusting only CAFILE.

MODE "stls" starts TLS with STLS on the plain port, "implicit" connects with TLS at once.
Prints what the client received, one item a line, for the calling test to compare."""

import poplib
import ssl
import sys


def show(label, value):
    sys.stdout.buffer.write(label.encode() + b": " + value + b"\n")


def capabilities(client):
    return b" ".join(sorted(name.encode() for name in client.capa()))


def main():
    port, cafile, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    context = ssl.create_default_context(cafile=cafile)
    if mode == "stls":
        client = poplib.POP3("127.0.0.1", port, timeout=10)
        show("capa", capabilities(client))
        show("stls", client.stls(context))
    else:
        client = poplib.POP3_SSL("127.0.0.1", port, timeout=10, context=context)
    show("protocol", client.sock.version().encode())
    show("capa", capabilities(client))
    show("user", client.user("alice"))
    show("pass", client.pass_("secret"))
    count, _ = client.stat()
    for number in range(1, count + 1):
        reply, lines, _ = client.retr(number)
        show("retr", reply)
        for line in lines:
            show("line", line)
    try:
        # poplib itself refuses a second STLS; the server's own answer is wanted here.
        client._shortcmd("STLS")
    except poplib.error_proto as error:
        show("stls again", error.args[0])
    show("quit", client.quit())


main()
