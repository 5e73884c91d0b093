"""What the poplib client scripts share: logging in on loopback and saving a retrieved message."""
import os
import poplib


def log_in(port, user, password, timeout=30):
    client = poplib.POP3("127.0.0.1", port, timeout=timeout)
    client.user(user)
    client.pass_(password)
    return client


def save_message(client, number, outdir):
    """Writes OUTDIR/N: the lines poplib received for RETR N (dot-stuffing undone), each ended by
    CR LF."""
    _, lines, _ = client.retr(number)
    with open(os.path.join(outdir, str(number)), "wb") as out:
        out.write(b"".join(line + b"\r\n" for line in lines))
