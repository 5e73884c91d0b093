#!/usr/bin/env python3
"""Headless Thunderbird keeping the bridge's IMAP folders for offline use, over two runs with the
archive changed in between (a message added, one removed, a flag stored, the bridge started
again): the first run downloads every message of every folder once, with the flags stored before
it; the second adds only the new message to what the first downloaded, which stays as it was.
usage: thunderbird_imap_sync_test.py PROGRAM

The profile comes from tb_profile.py beside this script. Without thunderbird the test is skipped
(exit status 77)."""

import imaplib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tb_profile  # noqa: E402
from thunderbird_import_test import end_group, free_port, skip  # noqa: E402

SKIPPED = 77
TIME_LIMIT = 200  # seconds for the whole run, inside ctest's limit so that cleanup always runs
QUIET = 4  # seconds without a change to the offline stores once every message is there
USER = "syncer"
PASSWORD = "tb-Sync-7"

FIRST = {
    "first.eml": b"From: ann@example.org\nSubject: first\nMessage-ID: <first@example.org>\n\none\n",
    "Customers/invoice.eml": b"From: shop@example.com\r\nSubject: invoice\r\n"
                             b"Message-ID: <invoice@example.com>\r\n\r\nYour invoice.\r\n",
    "Customers/reminder.eml": b"From: shop@example.com\nSubject: reminder\n"
                              b"Message-ID: <reminder@example.com>\n\nFrom the shop: pay.\n",
    "Projects/plan.eml": b"From: bob@example.org\nSubject: plan\nMessage-ID: <plan@example.org>\n\n"
                         b"the plan\n",
}
ADDED = ("Customers/0-receipt.eml",
         b"From: shop@example.com\nSubject: receipt\nMessage-ID: <receipt@example.com>\n\nPaid.\n")
REMOVED = "Customers/reminder.eml"
# path -> the folder's offline store below the account's folder
STORES = {"first.eml": "INBOX", "Customers/invoice.eml": "Customers",
          "Customers/reminder.eml": "Customers", "Projects/plan.eml": "Projects",
          ADDED[0]: "Customers"}
MARKED = 0x0004  # a summary's flag for \\Flagged


def stored_messages(store):
    """The messages of a store (mbox), each with LF line ends, without the "From - " line and the
    header lines Thunderbird adds (X-Mozilla-, and X-Account-Key and X-UIDL for a POP3 download),
    and with one level of ">From " quoting undone."""
    if not store.exists():
        return []
    data = store.read_bytes().replace(b"\r\n", b"\n")
    messages = []
    for part in re.split(rb"(?:^|(?<=\n))From - [^\n]*\n", data)[1:]:
        lines = part.split(b"\n")
        while lines and re.match(rb"(?:X-Account-Key|X-UIDL|X-Mozilla-[A-Za-z0-9-]+):", lines[0]):
            lines.pop(0)
        lines = [line[1:] if re.match(rb">+From ", line) else line for line in lines]
        text = b"\n".join(lines)
        messages.append(text[:-1] if text.endswith(b"\n\n") else text)
    return messages


def summary_flags(summary):
    """Each message's flags in a folder's summary file (.msf, a Mork database), by Message-ID:
    the column and value dictionaries, then the message rows' cells, later cells winning ("-"
    before a row's id first clears it)."""
    # lines are wrapped anywhere, even inside a cell, and indented
    text = re.sub(r"\\?\n\s*", "", summary.read_text(encoding="latin-1"))
    columns, values = {}, {}
    for names in re.findall(r"<\s*<\s*\(a=c\)\s*>(.*?)>", text, re.S):
        columns.update(re.findall(r"\(([0-9A-F]+)=([^)]*)\)", names))
    text = re.sub(r"<\s*<\s*\(a=c\)\s*>.*?>", "", text, flags=re.S)
    for atoms in re.findall(r"<((?:\s*\([0-9A-F]+=[^)]*\))+)\s*>", text):
        values.update(re.findall(r"\(([0-9A-F]+)=([^)]*)\)", atoms))
    rows, scope = {}, None
    for item in re.finditer(r"\{-?[0-9A-F]+:\^(?P<table>[0-9A-F]+)|\[(?P<cut>-?)(?P<id>[0-9A-F]+)"
                            r"(?::\^?(?P<scope>[0-9A-Fm]+))?(?P<cells>(?:\s*\([^)]*\))*)\s*\]", text):
        if item["table"]:
            scope = item["table"]
            continue
        key = (item["id"], item["scope"] or scope)
        if item["cut"]:  # the row's cells replaced by these
            rows.pop(key, None)
        fields = rows.setdefault(key, {})
        for column, kind, value in re.findall(r"\(\^([0-9A-F]+)([=^])([^)]*)\)", item["cells"]):
            fields[columns.get(column, column)] = value if kind == "=" else values.get(value, "")
    return {fields["message-id"]: int(fields.get("flags") or "0", 16)
            for (_, scope), fields in rows.items()
            if "msgs" in columns.get(scope, "") and "message-id" in fields}


def lf(message):
    text = message.replace(b"\r\n", b"\n")
    return text if text.endswith(b"\n") else text + b"\n"


def store_flag(port, mailbox, subject, flag):
    imap = imaplib.IMAP4("127.0.0.1", port)
    try:
        imap.login(USER, PASSWORD)
        status, _ = imap.select('"%s"' % mailbox)
        assert status == "OK", "cannot select %s" % mailbox
        status, found = imap.uid("SEARCH", "SUBJECT", '"%s"' % subject)
        assert status == "OK" and found[0], "no message %r in %s" % (subject, mailbox)
        status, reply = imap.uid("STORE", found[0].decode(), "+FLAGS.SILENT", "(%s)" % flag)
        assert status == "OK", reply
    finally:
        imap.logout()


class Bridge:
    """mailferry serve with IMAP, its state (UIDs, stored flags) in state, its TLS certificate
    (when options turn TLS on) in data; its log in a file."""

    def __init__(self, program, root, folder, port, options=()):
        self.log = root / "bridge.log"
        password_file = root / "password"
        password_file.write_text(PASSWORD + "\n")
        password_file.chmod(0o600)
        self.pop3_port, self.imap_port = free_port(), port
        command = [program, "serve", str(folder), "--type", "all", "--port", str(self.pop3_port),
                   "--imap-port", str(port), "--user", USER, "--password-file", str(password_file),
                   "--keep-running", *options]
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MAILFERRY_PASSWORD")}
        env.update(HOME=str(root / "bridge-home"), XDG_STATE_HOME=str(root / "bridge-state"),
                   XDG_DATA_HOME=str(root / "bridge-data"))
        self.certificate = root / "bridge-data" / "mailferry" / "tls-certificate.pem"
        with open(self.log, "wb") as out:  # each run's log alone, to see when it has started
            self.process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env,
                                            start_new_session=True)

    def wait_started(self, deadline):
        while b"MAILFERRY STARTED IMAP" not in self.log.read_bytes():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("the bridge did not start:\n" + self.log.read_text())
            time.sleep(0.1)

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            end_group(self.process)


class Thunderbird:
    def __init__(self, root):
        self.root = root
        self.log = root / "thunderbird.log"
        (root / "tb-home" / "xdg").mkdir(parents=True, exist_ok=True)
        self.process = None

    def start(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        home = self.root / "tb-home"
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / "xdg"), MOZ_HEADLESS="1",
                   MOZ_DISABLE_AUTO_SAFE_MODE="1", MOZ_CRASHREPORTER_DISABLE="1",
                   MOZ_REMOTE_SETTINGS_DEVTOOLS="1")
        command = ["thunderbird", "--headless", "--no-remote", "-profile",
                   str(self.root / "profile")]
        with open(self.log, "ab") as output:
            self.process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, env=env,
                                            start_new_session=True)

    def quit(self):
        """SIGTERM, on which Thunderbird closes its folders' databases as a user's quit does; its
        group ended after at most 20 seconds."""
        if self.process is None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
        end_group(self.process)
        self.process = None


def offline_copy(account, stores, read=stored_messages):
    return {name: read(account / name) for name in stores}


def wait_for(account, thunderbird, expected, deadline, stores=sorted(set(STORES.values())),
             read=stored_messages):
    """Until the stores hold every expected message, as read gives them, and have stayed the same
    a while."""
    last, quiet_since = None, time.monotonic()
    while time.monotonic() < deadline:
        if thunderbird.process.poll() is not None:
            raise AssertionError("Thunderbird ended by itself with status %d"
                                 % thunderbird.process.returncode)
        copy = offline_copy(account, stores, read)
        if copy != last:
            last, quiet_since = copy, time.monotonic()
        complete = all(lf(message) in copy[store] for store, message in expected)
        if complete and time.monotonic() - quiet_since >= QUIET:
            return copy
        time.sleep(0.3)
    raise AssertionError("the offline stores did not get every message in time: %r\n"
                         "--- Thunderbird log (end):\n%s" % (last, thunderbird.log.read_bytes()[-3000:]
                                                               .decode(errors="replace")))


def run(program, deadline):
    if shutil.which("thunderbird") is None:
        skip("thunderbird is not installed (apt-get install thunderbird)")
    with tempfile.TemporaryDirectory(prefix="mailferry-tb-imap-") as scratch:
        root = Path(scratch)
        folder = root / "mail"
        for name, content in FIRST.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(content)
        port = free_port()
        account = Path(tb_profile.make_imap(str(root / "profile"), "127.0.0.1", port, USER,
                                            PASSWORD, str(root / "profile.log")))
        thunderbird = Thunderbird(root)
        bridge = Bridge(program, root, folder, port)
        try:
            bridge.wait_started(deadline)
            store_flag(port, "Projects", "plan", "\\Flagged")
            thunderbird.start()
            first = wait_for(account, thunderbird,
                             [(STORES[name], content) for name, content in FIRST.items()], deadline)
            thunderbird.quit()
            first_bytes = {name: (account / name).read_bytes() for name in first}
            first_flags = summary_flags(account / "Projects.msf")
            bridge.close()

            (folder / ADDED[0]).write_bytes(ADDED[1])
            (folder / REMOVED).unlink()
            bridge = Bridge(program, root, folder, port)
            bridge.wait_started(deadline)
            store_flag(port, "Customers", "invoice", "\\Flagged")
            thunderbird.start()
            second = wait_for(account, thunderbird, [(STORES[ADDED[0]], ADDED[1])], deadline)
            thunderbird.quit()
            return check(first, first_bytes, first_flags, second, account)
        finally:
            thunderbird.quit()
            bridge.close()


def check(first, first_bytes, first_flags, second, account):
    problems = []
    for store, messages in first.items():
        texts = sorted(messages)
        expected = sorted(lf(content) for name, content in FIRST.items() if STORES[name] == store)
        if texts != expected:
            problems.append("first run, %s: %r, not %r" % (store, texts, expected))
    if not first_flags.get("plan@example.org", 0) & MARKED:
        problems.append("the message flagged before the first run came without its flag: %r"
                        % first_flags)
    flags = {store: summary_flags(account / (store + ".msf")) for store in second}
    if not flags["Projects"].get("plan@example.org", 0) & MARKED:
        problems.append("the flag of the first run was lost: %r" % flags["Projects"])
    if sorted(flags["Customers"]) != ["invoice@example.com", "receipt@example.com"]:
        problems.append("Customers after the change holds %r" % sorted(flags["Customers"]))
    if not flags["Customers"].get("invoice@example.com", 0) & MARKED:
        problems.append("the flag stored between the runs did not arrive: %r" % flags["Customers"])
    for store, before in first_bytes.items():
        after = (account / store).read_bytes()
        if not after.startswith(before):
            problems.append("%s: what the first run downloaded was not kept as it was" % store)
    for store, texts in second.items():
        duplicated = {text for text in texts if texts.count(text) > 1}
        if duplicated:
            problems.append("%s: downloaded twice: %r" % (store, sorted(duplicated)))
    if second["Customers"].count(lf(ADDED[1])) != 1:
        problems.append("the added message did not arrive once")
    if problems:
        raise AssertionError("\n".join(problems))
    print("Thunderbird kept %d messages offline and took only the added one again"
          % sum(len(messages) for messages in second.values()))


def stop_on_signal(number, _frame):
    raise AssertionError("stopped by signal %d" % number)


def run_as_test(run):
    """Runs run(program, deadline) within TIME_LIMIT as the test: a failure or a stop by a signal
    prints why and exits 1, so that every bridge and Thunderbird is ended on the way out."""
    started = time.monotonic()
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    try:
        run(sys.argv[1], started + TIME_LIMIT)
    except AssertionError as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed in %.1f s" % (time.monotonic() - started))


if __name__ == "__main__":
    run_as_test(run)
