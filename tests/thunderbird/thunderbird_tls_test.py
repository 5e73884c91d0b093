#!/usr/bin/env python3
"""Headless Thunderbird getting the bridge's messages over TLS, from the IMAP folders for offline
use or by a POP3 download into its Inbox: once without TLS, once with STARTTLS (STLS) and once on
the port with TLS from the first byte, each from a fresh profile that trusts the certificate the
bridge made on its first start as a user's permanent exception does. Every message must arrive as
the file holds it, and the stores of the TLS runs must be byte for byte those of the run without
TLS (so a profile without the exception, which gets nothing over TLS, fails).
usage: thunderbird_tls_test.py PROGRAM imap|pop3

The profiles come from tb_profile.py beside this script. Without thunderbird the test is skipped
(exit status 77)."""

import base64
import os
import random
import re
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tb_profile  # noqa: E402
from thunderbird_import_test import free_port, skip  # noqa: E402
from thunderbird_imap_sync_test import (USER, PASSWORD, Bridge, Thunderbird, lf,  # noqa: E402
                                        run_as_test, stored_messages, wait_for)
HOST = "127.0.0.1"


def large_message():
    """A message of about 700 KB, which crosses many TLS records and the client's partial
    fetches."""
    data = random.Random(7).randbytes(512 * 1024)
    encoded = base64_lines(data)
    return (b"From: scanner@example.org\r\nSubject: the scans\r\n"
            b"Message-ID: <scans@example.org>\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
            b"--b1\r\nContent-Type: text/plain\r\n\r\nThe scans.\r\n"
            b"--b1\r\nContent-Type: application/octet-stream; name=\"scans.bin\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n" + encoded + b"--b1--\r\n")


def base64_lines(data):
    text = base64.b64encode(data)
    return b"".join(text[i:i + 76] + b"\r\n" for i in range(0, len(text), 76))


MESSAGES = {  # path in the archive -> (the folder's offline store, content)
    "hello.eml": ("INBOX", b"From: ann@example.org\nSubject: hello\n"
                           b"Message-ID: <hello@example.org>\n\nJust LF line ends.\n"),
    "Letters/accents.eml": ("Letters", "From: zoë@example.org\r\n"
                                       "Subject: =?utf-8?q?r=C3=A9sum=C3=A9?=\r\n"
                                       "Message-ID: <accents@example.org>\r\nMIME-Version: 1.0\r\n"
                                       "Content-Type: text/plain; charset=utf-8\r\n"
                                       "Content-Transfer-Encoding: 8bit\r\n\r\n"
                                       "Grüße, café, naïve: 8-bit text.\r\n".encode()),
    "Letters/lines.eml": ("Letters", b"From: bob@example.org\r\nSubject: lines\r\n"
                                     b"Message-ID: <lines@example.org>\r\n\r\n"
                                     b"From the start of a line.\r\n.\r\n..two dots\r\n"
                                     b"trailing space \r\n\tand a tab\r\n" + b"x" * 900 + b"\r\n"),
    "Large/scans.eml": ("Large", large_message()),
}
# Each service: the stores Thunderbird keeps its messages in, and where each message lands.
SERVICES = {"imap": sorted({store for store, _ in MESSAGES.values()}), "pop3": ["Inbox"]}
# name, the account's socketType, whether it connects to the port with TLS from the first byte
MODES = [("without TLS", tb_profile.PLAIN, False),
         ("STARTTLS", tb_profile.STARTTLS, False),
         ("TLS from the first byte", tb_profile.TLS, True)]


def without_separators(store):
    """An offline store's bytes without the "From - DATE" line before each message, the one part
    that depends on when it was downloaded."""
    return re.sub(rb"(?:^|(?<=\n))From - [^\n]*\n", b"", store.read_bytes())


def expected_messages(service):
    """(store, content) of every message as the service delivers it."""
    if service == "pop3":
        return [("Inbox", content) for _, content in MESSAGES.values()]
    return list(MESSAGES.values())


def downloaded_messages(inbox):
    """The messages of a POP3 download's Inbox: Thunderbird ends each with one empty line more
    than it ends one in an IMAP offline store."""
    return [message[:-1] if message.endswith(b"\n\n") else message
            for message in stored_messages(inbox)]


def make_profile(service, profile, port, socket_type, log):
    """The profile's account for service; returns the folder its stores lie in."""
    if service == "pop3":
        return Path(tb_profile.make(str(profile), HOST, port, USER, PASSWORD, log,
                                    socket_type)).parent
    return Path(tb_profile.make_imap(str(profile), HOST, port, USER, PASSWORD, log, socket_type))


def download(program_root, service, name, socket_type, port, certificate, deadline):
    root = program_root / name.replace(" ", "-")
    root.mkdir()
    profile = root / "profile"
    account = make_profile(service, profile, port, socket_type, str(root / "profile.log"))
    if socket_type != tb_profile.PLAIN:
        tb_profile.trust_certificate(str(profile), HOST, port, str(certificate))
    stores = SERVICES[service]
    thunderbird = Thunderbird(root)
    thunderbird.start()
    try:
        copy = wait_for(account, thunderbird, expected_messages(service), deadline, stores,
                        downloaded_messages if service == "pop3" else stored_messages)
    except AssertionError as failure:
        raise AssertionError("%s: %s" % (name, failure))
    finally:
        thunderbird.quit()
    return copy, {store: without_separators(account / store) for store in stores}


def download_from_new_bridge(program, root, folder, service, name, socket_type, implicit,
                             deadline):
    imaps_port, pop3s_port = free_port(), free_port()
    bridge = Bridge(program, root, folder, free_port(),
                    ["--tls", "--imaps-port", str(imaps_port), "--pop3s-port", str(pop3s_port)])
    ports = {"imap": {False: bridge.imap_port, True: imaps_port},
             "pop3": {False: bridge.pop3_port, True: pop3s_port}}[service]
    try:
        bridge.wait_started(deadline)
        return download(root, service, name, socket_type, ports[implicit], bridge.certificate,
                        deadline)
    except AssertionError as failure:  # a refused certificate shows in the bridge's log
        raise AssertionError("%s\n--- bridge log (end):\n%s"
                             % (failure, bridge.log.read_text(errors="replace")[-1500:]))
    finally:
        bridge.close()


def run(program, service, deadline):
    if shutil.which("thunderbird") is None:
        skip("thunderbird is not installed (apt-get install thunderbird)")
    with tempfile.TemporaryDirectory(prefix="mailferry-tb-tls-") as scratch:
        root = Path(scratch)
        folder = root / "mail"
        for name, (_, content) in MESSAGES.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(content)
        # A bridge for each mode: a POP3 download that took every message empties the maildrop.
        results = {name: download_from_new_bridge(program, root, folder, service, name, socket_type,
                                                  implicit, deadline)
                   for name, socket_type, implicit in MODES}
        check(service, results)


def check(service, results):
    problems = []
    for name, (copy, _) in results.items():
        for store in SERVICES[service]:
            expected = sorted(lf(content) for where, content in expected_messages(service)
                              if where == store)
            if sorted(copy[store]) != expected:
                problems.append("%s, %s: %r, not %r" % (name, store, [m[:200] for m in copy[store]],
                                                        [m[:200] for m in expected]))
    plain = results[MODES[0][0]][1]
    for name, (_, stores) in results.items():
        for store in SERVICES[service]:
            if stores[store] != plain[store]:
                problems.append("%s, %s: the offline store differs from the one without TLS"
                                % (name, store))
    if problems:
        raise AssertionError("\n".join(problems))
    print("Thunderbird stored the same %d messages (%d bytes) over %s without TLS, with STARTTLS "
          "and with TLS from the first byte" % (len(MESSAGES), sum(len(c) for _, c in MESSAGES.values()),
                                                service.upper()))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in SERVICES:
        sys.exit(__doc__)
    service = sys.argv.pop()
    run_as_test(lambda program, deadline: run(program, service, deadline))
