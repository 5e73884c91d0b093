"""imaplib as a mail client would use it: list, select each mailbox, fetch every message.

Usage: imaplib_session.py PORT USER PASSWORD EXPECTED [starttls|implicit CAFILE]
EXPECTED holds a line per message: the UTF-8 mailbox name, a tab, the file whose bytes (with CR LF
line ends) the message must be. With starttls the session starts TLS first, with implicit it
connects with TLS; either way trusting CAFILE alone.
"""
import imaplib
import re
import ssl
import sys


def utf7_decode(name):
    def run(match):
        text = match.group(1)
        if not text:
            return "&"
        data = (text.replace(",", "/") + "===")[: (len(text) + 3) // 4 * 4]
        import base64
        return base64.b64decode(data).decode("utf-16-be")
    return re.sub(r"&([^-]*)-", run, name)


def crlf(data):
    data = data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").replace(b"\n", b"\r\n")
    return data if data.endswith(b"\r\n") or not data else data + b"\r\n"


def main():
    port, user, password, expected_path = sys.argv[1:5]
    expected = {}
    with open(expected_path, encoding="utf-8") as listing:
        for line in listing:
            mailbox, path = line.rstrip("\n").split("\t")
            with open(path, "rb") as message:
                expected.setdefault(mailbox, []).append(crlf(message.read()))
    tls = sys.argv[5] if len(sys.argv) > 5 else None
    if tls == "implicit":
        context = ssl.create_default_context(cafile=sys.argv[6])
        client = imaplib.IMAP4_SSL("127.0.0.1", int(port), ssl_context=context)
    else:
        client = imaplib.IMAP4("127.0.0.1", int(port))
    if tls == "starttls":
        assert "STARTTLS" in client.capabilities, client.capabilities
        status, data = client.starttls(ssl.create_default_context(cafile=sys.argv[6]))
        assert status == "OK", data
        assert "STARTTLS" not in client.capabilities, client.capabilities
    client.login(user, password)
    status, listed = client.list()
    assert status == "OK", listed
    names = []
    for entry in listed:
        match = re.match(rb'\((.*?)\) "/" "?(.*?)"?$', entry)
        if b"\\Noselect" not in match.group(1):
            names.append(match.group(2).decode("ascii"))
    assert sorted(utf7_decode(n) for n in names) == sorted(expected), (names, sorted(expected))
    count = 0
    for name in names:
        # Read-write, as a client that keeps flags opens it: imaplib refuses a [READ-ONLY] answer.
        status, data = client.select('"' + name + '"')
        assert status == "OK", data
        wanted = expected[utf7_decode(name)]
        assert int(data[0]) == len(wanted), (name, data)
        status, data = client.uid("FETCH", "1:*", "(RFC822.SIZE BODY.PEEK[])")
        assert status == "OK", data
        messages = [part for part in data if isinstance(part, tuple)]
        assert len(messages) == len(wanted), (name, len(messages))
        for (head, body), want in zip(messages, wanted):
            size = int(re.search(rb"RFC822\.SIZE (\d+)", head).group(1))
            assert body == want, (name, body, want)
            assert size == len(want), (name, size, len(want))
            count += 1
        status, data = client.uid("STORE", "1:*", "+FLAGS.SILENT", r"(\Seen)")
        assert status == "OK", data
        status, data = client.search(None, "UNSEEN")
        assert status == "OK" and data == [b""], (name, data)
        client.close()
    client.logout()
    print(f"{count} messages in {len(names)} mailboxes match")


main()
