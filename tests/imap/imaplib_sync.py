"""A sync client on Python's imaplib: each selectable mailbox into DIR/maildir/<mailbox>/cur, a
file "<uid>:2,<flags>" per message. A message it holds is never fetched again (only the flags of
all are), one gone from the server is removed, and a changed UIDVALIDITY starts the mailbox anew.

Usage: imaplib_sync.py PORT USER PASSWORD DIR
"""
import imaplib
import os
import re
import shutil
import sys

LETTERS = [("\\Draft", "D"), ("\\Flagged", "F"), ("$Forwarded", "P"), ("\\Answered", "R"),
           ("\\Seen", "S"), ("\\Deleted", "T")]


def letters_of(flags):
    return "".join(letter for flag, letter in LETTERS if flag in flags)


def mailboxes(imap):
    status, lines = imap.list()
    assert status == "OK", lines
    for line in lines:
        match = re.match(rb'\((.*?)\) "/" "?(.*?)"?$', line)
        if b"\\Noselect" not in match.group(1):
            yield match.group(2).decode("ascii")


def sync_mailbox(imap, mailbox, folder):
    status, data = imap.select('"%s"' % mailbox, readonly=True)
    assert status == "OK", data
    validity = imap.response("UIDVALIDITY")[1][0].decode()
    validity_file = os.path.join(folder, "uidvalidity")
    if not os.path.exists(validity_file) or open(validity_file).read() != validity:
        shutil.rmtree(folder, ignore_errors=True)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(folder, sub))
        with open(validity_file, "w") as out:
            out.write(validity)
    status, data = imap.uid("FETCH", "1:*", "(FLAGS)")
    assert status == "OK", data
    listed = {}
    for line in data:
        match = re.search(rb"UID (\d+) FLAGS \((.*?)\)", line or b"")
        if match:
            listed[match.group(1).decode()] = letters_of(match.group(2).decode())
    cur = os.path.join(folder, "cur")
    held = {name.split(":")[0]: name for name in os.listdir(cur)}
    for uid, name in held.items():
        if uid not in listed:
            os.remove(os.path.join(cur, name))
    for uid, letters in listed.items():
        name = "%s:2,%s" % (uid, letters)
        if uid in held:
            if held[uid] != name:
                os.rename(os.path.join(cur, held[uid]), os.path.join(cur, name))
            continue
        status, data = imap.uid("FETCH", uid, "(BODY.PEEK[])")
        assert status == "OK", data
        with open(os.path.join(folder, "tmp", uid), "wb") as out:
            out.write(data[0][1])
        os.rename(os.path.join(folder, "tmp", uid), os.path.join(cur, name))


def main():
    port, user, password, folder = sys.argv[1:5]
    imap = imaplib.IMAP4("127.0.0.1", int(port))
    imap.login(user, password)
    for mailbox in list(mailboxes(imap)):
        sync_mailbox(imap, mailbox, os.path.join(folder, "maildir", mailbox))
    imap.logout()


if __name__ == "__main__":
    main()
