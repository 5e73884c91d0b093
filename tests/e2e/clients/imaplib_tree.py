#!/usr/bin/env python3
"""Logs in over IMAP, lists every mailbox and writes each message as OUT/<mailbox>/<uid>.
Usage: imaplib_tree.py PORT USER PASSWORD OUT"""
import imaplib
import os
import re
import sys

port, user, password, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
client = imaplib.IMAP4("127.0.0.1", port)
client.login(user, password)
typ, listing = client.list()
assert typ == "OK", listing
for line in listing:
    match = re.match(rb'\((?P<flags>[^)]*)\) "(?P<sep>[^"]*)" "?(?P<name>[^"]*)"?', line)
    name = match.group("name").decode()
    if "\\Noselect" in match.group("flags").decode():
        continue
    typ, _ = client.select('"' + name + '"', readonly=True)
    assert typ == "OK", name
    typ, data = client.uid("FETCH", "1:*", "(UID BODY.PEEK[])")
    assert typ == "OK", data
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    for item in data:
        if not isinstance(item, tuple):
            continue
        uid = re.search(rb"UID (\d+)", item[0]).group(1).decode()
        with open(os.path.join(folder, uid), "wb") as message:
            message.write(item[1])
    print("mailbox", name, sum(1 for item in data if isinstance(item, tuple)))
client.logout()
