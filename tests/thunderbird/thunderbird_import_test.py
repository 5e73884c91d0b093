#!/usr/bin/env python3
"""Headless Thunderbird imports a folder of every kind of mail file from mailferry serve: each
message lands in its Inbox byte for byte as the bridge serves it, and a file that cannot be read
does not stop the import.
usage: thunderbird_import_test.py PROGRAM PROJECT_ROOT OUTLOOK_WRITER

OUTLOOK_WRITER writes a .msg file and the message the bridge serves for it.

Thunderbird's profile comes from tb_profile.py in a shared clients folder: the one named by
MAILFERRY_CLIENT_TOOLS, else shared/clients beside the project or beside any folder above it.
Without it or without thunderbird the test is skipped (exit status 77)."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SKIPPED = 77
TIME_LIMIT = 120  # seconds for the whole run, well inside ctest's limit so that cleanup always runs
QUIET_AFTER_CLOSE = 3  # seconds without a new Inbox byte once the client has disconnected
NOBODY = 65534
USER = "importer"
PASSWORD = "tb-Import-7"


def crlf_lines(text):
    """What RETR sends for a message (before the empty line it adds): every line, cut at CR LF,
    lone CR or lone LF, followed by CR LF."""
    lines = re.split(rb"\r\n|\r|\n", text)
    if lines[-1] == b"":
        lines.pop()
    return b"".join(line + b"\r\n" for line in lines)


LF_EML = (b"Subject: LF only\nFrom: Alice <alice@example.org>\nMessage-ID: <lf@example.org>\n\n"
          b"first line\n.a line that starts with a dot\n.\nFrom the start of a line\nlast line\n")
CRLF_EML = (b"Subject: CR LF\r\nFrom: bob@example.org\r\nMessage-ID: <crlf@example.org>\r\n\r\n"
            b"body\r\n\r\ntwo empty lines follow\r\n\r\n\r\nand no break at the end")
UTF16_TEXT = ("Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nFrom: carol@example.org\r\n"
              "Message-ID: <utf16@example.org>\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
              "Grüße aus Köln ✓ 😀\r\n")
EMLX_MESSAGE = b"Subject: from Apple Mail\nMessage-ID: <emlx@example.org>\n\nemlx body\n"
EMLX = (b"%d\n" % len(EMLX_MESSAGE) + EMLX_MESSAGE +
        b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n')
MBOX_FIRST = (b"Subject: mbox one\nMessage-ID: <mbox1@example.org>\n\n"
              b"quoted:\n>From the writer's escape\n>>From twice quoted\n")
MBOX_SECOND = b"Subject: mbox two\nMessage-ID: <mbox2@example.org>\n\nthe last message\n"
MBOX = (b"From alice@example.org Mon Jan  1 00:00:00 2024\n" + MBOX_FIRST + b"\n" +
        b"From bob@example.org Tue Jan  2 00:00:00 2024\n" + MBOX_SECOND)
MAILDIR_CUR = b"Subject: maildir seen\r\nMessage-ID: <cur@example.org>\r\n\r\nread already\r\n"
MAILDIR_NEW = b"Subject: maildir new\nMessage-ID: <new@example.org>\n\nnot yet read\n"

# path in the folder -> file bytes
FILES = {
    "lf.eml": LF_EML,
    "crlf.eml": CRLF_EML,
    "utf16.eml": b"\xff\xfe" + UTF16_TEXT.encode("utf-16-le"),
    "Apple/12.emlx": EMLX,
    "Archive.mbox": MBOX,
    "Maildir/cur/1700000000.1.host:2,S": MAILDIR_CUR,
    "Maildir/new/1700000001.2.host": MAILDIR_NEW,
    "Maildir/tmp/1700000002.3.host": b"Subject: still being written\n\n",
}
# what each message is served as, before the line rules: the mbox's messages without separator
# lines, the empty line before the next one and one level of ">From " quoting
SERVED = [
    LF_EML, CRLF_EML, UTF16_TEXT.encode("utf-8"), EMLX_MESSAGE,
    MBOX_FIRST.replace(b"\n>From", b"\nFrom").replace(b"\n>>From", b"\n>From"), MBOX_SECOND,
    MAILDIR_CUR, MAILDIR_NEW,
]
UNREADABLE = "locked.eml"


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIPPED)


def find_profile_tool(project_root):
    named = os.environ.get("MAILFERRY_CLIENT_TOOLS")
    above = [project_root.parent] + list(project_root.parent.parents)
    candidates = [Path(named)] if named else [folder / "shared" / "clients" for folder in above]
    for folder in candidates:
        if (folder / "tb_profile.py").is_file():
            return folder
    return None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def end_group(process):
    """Ends the process and everything it started, whatever state it is in: even when the process
    itself has ended, what it started may live on in its group."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def readable_sanitizer_suppressions(env, folder):
    """Points the sanitizers' suppressions at copies in folder: nobody may not read them in a
    checkout below a private folder, and a sanitizer that cannot read them stops the program."""
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"):
        options = env.get(name)
        if not options:
            continue
        parts = []
        for option in options.split(":"):
            key, _, value = option.partition("=")
            if key == "suppressions" and value:
                copy = folder / ("%s-%s" % (name.lower(), os.path.basename(value)))
                shutil.copy(value, copy)
                os.chmod(copy, 0o644)
                option = "suppressions=%s" % copy
            parts.append(option)
        env[name] = ":".join(parts)


class Bridge:
    """mailferry serve as a process of its own group, its standard output collected as it comes."""

    def __init__(self, program, folder, port, password_file, home, as_nobody):
        command = [program, "serve", str(folder), "--type", "all", "--port", str(port),
                   "--user", USER, "--password-file", str(password_file), "--keep-running"]
        if as_nobody:
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                       "--clear-groups"] + command
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MAILFERRY_PASSWORD")}
        env.update(HOME=str(home), XDG_STATE_HOME=str(home / "state"))
        if as_nobody:
            readable_sanitizer_suppressions(env, home)
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env, start_new_session=True)
        self.out = bytearray()
        self.err = bytearray()
        self._lock = threading.Lock()
        streams = ((self.process.stdout, self.out), (self.process.stderr, self.err))
        self._readers = [threading.Thread(target=self._read, args=(stream, into), daemon=True)
                         for stream, into in streams]
        for reader in self._readers:
            reader.start()

    def _read(self, stream, into):
        for line in stream:
            with self._lock:
                into.extend(line)

    def log(self):
        with self._lock:
            return bytes(self.out), bytes(self.err)

    def stop(self, deadline):
        """SIGTERM, as a user stops it; the exit status, or None when it did not end in time."""
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None
        for reader in self._readers:
            reader.join(timeout=5)
        return status

    def close(self):
        end_group(self.process)
        for reader in self._readers:
            reader.join(timeout=5)


def inbox_messages(inbox):
    """The messages of Thunderbird's Inbox as they came on the wire, each with its X-UIDL.

    Thunderbird writes a "From - date" line, then X-Account-Key, X-UIDL and X-Mozilla-* header
    lines, then the message with every CR LF as LF and every line of ">"s and "From " given one more
    ">", then CR LF. The wire has only CR LF line ends, so LF back to CR LF restores it exactly."""
    parts = re.split(rb"(?:^|(?<=\r\n))From - [^\n]*\r\n", inbox)
    if parts[0] != b"":
        raise AssertionError("the Inbox does not begin with a From - line: %r" % inbox[:80])
    messages = []
    for part in parts[1:]:
        lines = part.splitlines(keepends=True)
        uidl = None
        while lines and re.match(rb"(X-Account-Key|X-UIDL|X-Mozilla-[A-Za-z0-9-]+):", lines[0]):
            if lines[0].startswith(b"X-UIDL: "):
                uidl = lines[0][len(b"X-UIDL: "):].strip().decode()
            lines.pop(0)
        lines = [line[1:] if re.match(rb">+From ", line) else line for line in lines]
        stored = b"".join(lines)
        if not stored.endswith(b"\n\r\n"):
            raise AssertionError("a message in the Inbox does not end as Thunderbird ends them: %r"
                                 % stored[-40:])
        messages.append((stored[:-2].replace(b"\n", b"\r\n"), uidl))
    return messages


def wait_for_import(bridge, thunderbird, inbox, count, deadline):
    """Until the bridge has logged the whole download and its client's disconnect and the Inbox
    has stayed the same for a while; the reason, when it did not happen by the deadline."""
    sent = ("Sent %d of %d messages" % (count, count)).encode()
    last_size, quiet_since = -1, time.monotonic()
    while time.monotonic() < deadline:
        out, _ = bridge.log()
        size = inbox.stat().st_size if inbox.exists() else 0
        if size != last_size:
            last_size, quiet_since = size, time.monotonic()
        if bridge.process.poll() is not None:
            return "the bridge ended early with status %d" % bridge.process.returncode
        if thunderbird.poll() is not None:
            return "Thunderbird ended by itself with status %d" % thunderbird.returncode
        # the bridge logs the count after the client's disconnect
        if sent in out and time.monotonic() - quiet_since >= QUIET_AFTER_CLOSE:
            return None
        time.sleep(0.2)
    return "no complete import within the time limit of %d s" % TIME_LIMIT


def write_folder(folder, outlook_writer, with_unreadable):
    """Writes the mail files; returns the messages the bridge serves for them, before the line
    rules."""
    for name, content in FILES.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    (folder / "Outlook").mkdir()
    outlook_served = folder.parent / "outlook.served"
    subprocess.run([outlook_writer, str(folder / "Outlook" / "report.msg"), str(outlook_served)],
                   check=True, timeout=60)
    if with_unreadable:
        locked = folder / UNREADABLE
        locked.write_bytes(b"Subject: nobody may read this\n\nsecret\n")
        locked.chmod(0)
    return SERVED + [outlook_served.read_bytes()]


def open_to_everyone(root):
    for folder, _, files in os.walk(root):
        os.chmod(folder, 0o755)
        for name in files:
            path = os.path.join(folder, name)
            if os.stat(path).st_mode & 0o777:
                os.chmod(path, 0o644)


def start_thunderbird(tb_profile, root, port):
    """Thunderbird on a fresh profile with a private home; its process and its Inbox's path."""
    profile = root / "profile"
    home = root / "tb-home"
    (home / "xdg").mkdir(parents=True)
    log = root / "thunderbird.log"
    inbox = Path(tb_profile.make(str(profile), "127.0.0.1", port, USER, PASSWORD, str(log)))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / "xdg"), MOZ_HEADLESS="1",
               MOZ_DISABLE_AUTO_SAFE_MODE="1", MOZ_CRASHREPORTER_DISABLE="1",
               MOZ_REMOTE_SETTINGS_DEVTOOLS="1")
    command = ["thunderbird", "--headless", "--no-remote", "-profile", str(profile)]
    with open(log, "ab") as output:
        process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, env=env, start_new_session=True)
    return process, inbox, log


def run(program, project_root, outlook_writer, deadline):
    tools = find_profile_tool(project_root)
    if tools is None:
        skip("no tb_profile.py: set MAILFERRY_CLIENT_TOOLS or put shared/clients beside the "
             "project")
    if shutil.which("thunderbird") is None:
        skip("thunderbird is not installed (apt-get install thunderbird)")
    sys.path.insert(0, str(tools))
    import tb_profile

    is_root = os.geteuid() == 0
    as_nobody = is_root and shutil.which("setpriv") is not None
    # root reads every file, so only a bridge running as nobody meets an unreadable one
    with_unreadable = as_nobody or not is_root
    if not with_unreadable:
        print("note: running as root without setpriv, so no unreadable file is tried")

    with tempfile.TemporaryDirectory(prefix="mailferry-tb-") as scratch:
        root = Path(scratch)
        folder = root / "mail"
        served = write_folder(folder, outlook_writer, with_unreadable)
        password_file = root / "password"
        password_file.write_text(PASSWORD + "\n")
        password_file.chmod(0o600)  # the bridge refuses one that others can read
        bridge_home = root / "bridge-home"
        bridge_home.mkdir()
        if as_nobody:
            open_to_everyone(folder)
            os.chmod(root, 0o755)
            os.chown(password_file, NOBODY, NOBODY)
            os.chown(bridge_home, NOBODY, NOBODY)
            # nobody may not reach a checkout below a private folder; the program needs no file
            # beside it
            program = shutil.copy(program, root / "mailferry")

        port = free_port()
        bridge = Bridge(program, folder, port, password_file, bridge_home, as_nobody)
        thunderbird = None
        try:
            while b"MAILFERRY STARTED" not in bridge.log()[0]:
                if bridge.process.poll() is not None or time.monotonic() > deadline:
                    out, err = bridge.log()
                    raise AssertionError("the bridge did not start:\n%s%s"
                                         % (out.decode(), err.decode()))
                time.sleep(0.1)
            thunderbird, inbox, tb_log = start_thunderbird(tb_profile, root, port)
            failure = wait_for_import(bridge, thunderbird, inbox, len(served), deadline)
            end_group(thunderbird)
            if failure:
                out, err = bridge.log()
                tb_end = tb_log.read_bytes()[-3000:].decode(errors="replace")
                raise AssertionError("%s\n--- bridge log:\n%s%s--- Thunderbird log (end):\n%s"
                                     % (failure, out.decode(), err.decode(), tb_end))
            status = bridge.stop(deadline)
            out, err = bridge.log()
            stored = inbox.read_bytes() if inbox.exists() else b""
            return check(stored, served, status, out, err, with_unreadable)
        finally:
            if thunderbird is not None:
                end_group(thunderbird)
            bridge.close()


def served_uidls(out):
    """The unique-ids of the bridge's UIDL listing, in message number order."""
    listing = re.search(r"\[UIDL:-1\]\n\n\+OK\n((?:\d+ \S+\n)*)\.\n", out)
    return [line.split(" ")[1] for line in listing.group(1).splitlines()] if listing else []


def check(inbox, served, status, out, err, with_unreadable):
    out, err = out.decode(), err.decode()
    problems = []
    stored = inbox_messages(inbox)
    received = [message for message, _ in stored]
    # RETR's lines: every line with CR LF, then the empty line it adds
    expected = [crlf_lines(message) + b"\r\n" for message in served]
    # Thunderbird keeps the bridge's list order, which depends on the file system: compare sorted
    if sorted(received) != sorted(expected):
        missing = [m for m in expected if m not in received]
        extra = [m for m in received if m not in expected]
        problems.append("the Inbox differs from what the bridge serves:\n"
                        "missing: %r\nunexpected: %r" % (missing, extra))
    uidls = [uidl for _, uidl in stored]
    if uidls != served_uidls(out):
        problems.append("the Inbox's X-UIDL headers %r are not the bridge's unique-ids in order"
                        % uidls)
    sent = "\nSent %d of %d messages\n" % (len(expected), len(expected))
    if sent not in out:
        problems.append("the bridge did not log %r" % sent.strip())
    if with_unreadable:
        left_out = r"/%s: left out: cannot be read: Permission denied\n" % re.escape(UNREADABLE)
        if not re.search(left_out, err):
            problems.append("the unreadable file was not reported as left out")
        outcome = "%d messages ready" % len(expected)
        if outcome not in err or "1 file cannot be read and was left out." not in err:
            problems.append("the outcome does not count the unreadable file apart")
    if status != 0 or not out.rstrip().endswith("MAILFERRY STOPPED"):
        problems.append("the bridge did not stop cleanly on SIGTERM: status %r" % status)
    if problems:
        raise AssertionError("\n".join(problems) + "\n--- bridge log:\n" + out + err)
    print("Thunderbird imported %d messages byte for byte%s" % (
        len(received), ", past one unreadable file" if with_unreadable else ""))


def stop_on_signal(number, _frame):
    raise AssertionError("stopped by signal %d" % number)


if __name__ == "__main__":
    started = time.monotonic()
    # a stop from outside still ends both process groups (the finally clauses)
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    try:
        run(sys.argv[1], Path(sys.argv[2]).resolve(), sys.argv[3], started + TIME_LIMIT)
    except AssertionError as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed in %.1f s" % (time.monotonic() - started))
