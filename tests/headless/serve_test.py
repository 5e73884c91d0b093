#!/usr/bin/env python3
"""mailferry serve as a user runs it without any display: the real program serving a folder to
poplib, fetchmail and imaplib, its log on standard output, its stops and its exit status, and every
failure's one line on standard error.
usage: serve_test.py PROGRAM CLIENTS_FOLDER"""

import email
import email.policy
import imaplib
import os
import poplib
import queue
import re
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

PROGRAM = ""
CLIENTS = ""
PASSWORD = "s3cret-Pass"
WAIT = 20  # seconds; generous for the sanitizer builds

MESSAGES = {
    "a.eml": b"Subject: one\r\nFrom: a@example.org\r\n\r\nfirst body\r\n",
    "sub/b.eml": b"Subject: two\r\n\r\n.a line starting with a dot\r\n.\r\nafter the dot line\r\n",
    "c.eml": b"Subject: three\r\n\r\n" + b"x" * 900 + b"\r\n",
}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def without_display():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.pop("MAILFERRY_PASSWORD", None)
    return env


class Serving:
    """mailferry serve running, its standard output read line by line as it comes."""

    def __init__(self, arguments, env=None, preexec_fn=None):
        self.process = subprocess.Popen([PROGRAM, "serve"] + arguments, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env or without_display(),
                                        start_new_session=True, preexec_fn=preexec_fn)
        self.lines = []
        self._arrived = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self._arrived.put(line)
        self._arrived.put(None)

    def wait_for_line(self, pattern):
        """The first line so far or to come that matches pattern, or None at the end of output."""
        deadline = time.monotonic() + WAIT
        for line in self.lines:
            if re.search(pattern, line.decode()):
                return line
        while time.monotonic() < deadline:
            try:
                line = self._arrived.get(timeout=0.1)
            except queue.Empty:
                continue
            if line is None:
                self._arrived.put(None)
                return None
            self.lines.append(line)
            if re.search(pattern, line.decode()):
                return line
        return None

    def finish(self):
        """The exit status, standard output and standard error once the program ends."""
        status = self.process.wait(timeout=WAIT)
        self._reader.join(timeout=WAIT)
        while not self._arrived.empty():
            line = self._arrived.get()
            if line is not None:
                self.lines.append(line)
        return status, b"".join(self.lines), self.process.stderr.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = Path(self.scratch.name)
        self.folder = self.root / "mail"
        for name, content in MESSAGES.items():
            (self.folder / name).parent.mkdir(parents=True, exist_ok=True)
            (self.folder / name).write_bytes(content)
        self.password_file = self.root / "password"
        self.password_file.write_text(PASSWORD + "\n")
        self.password_file.chmod(0o600)
        self.port = free_port()

    def tearDown(self):
        self.scratch.cleanup()

    def serve(self, *extra, env=None):
        serving = Serving([str(self.folder), "--port", str(self.port)] + list(extra), env=env)
        self.addCleanup(serving.close)
        return serving

    def started(self, serving):
        line = serving.wait_for_line(r"MAILFERRY STARTED")
        self.assertIsNotNone(line, serving.process.stderr.read().decode() if serving.process.poll() is not None else "")
        return line

    def poplib_download(self):
        """Every message by RETR, in list order, as poplib receives it."""
        client = poplib.POP3("127.0.0.1", self.port, timeout=WAIT)
        client.user("mailferry")
        client.pass_(PASSWORD)
        count, _ = client.stat()
        received = [b"\r\n".join(client.retr(n)[1]) + b"\r\n" for n in range(1, count + 1)]
        client.quit()
        return received

    def assert_every_message(self, received, names=MESSAGES):
        """Each file's bytes with the empty line that RETR adds at the end of every message."""
        self.assertEqual(sorted(received), sorted(MESSAGES[name] + b"\r\n" for name in names))

    def test_poplib_downloads_everything_and_the_log_has_the_windows_lines(self):
        serving = self.serve("--password-file", str(self.password_file))
        self.started(serving)
        received = self.poplib_download()
        self.assert_every_message(received)
        status, out, err = serving.finish()
        self.assertEqual(status, 0, err)
        self.assertNotIn(b"\r", out)
        sizes = [len(message) for message in received]
        expected = [
            r"\[ \d\d:\d\d:\d\d \] MAILFERRY STARTED POP3 at Port:%d" % self.port, "",
            r"- connected from 127\.0\.0\.1:\d+", "- authenticated", "",
            "[STAT]", "+OK 3 %d" % sum(sizes), "",
        ] + ["[RETR] Retrieving message #%d [%d]" % (n + 1, size) for n, size in enumerate(sizes)] + [
            "+OK OL POP3 bridge signing off (maildrop empty)", "",
            "- disconnected", "",
            "Sent 3 of 3 messages", "",
            r"\[ \d\d:\d\d:\d\d \] MAILFERRY STOPPED",
        ]
        lines = out.decode().split("\n")
        self.assertEqual(lines[-1], "", "the log ends with a line break")
        self.assertEqual(len(lines) - 1, len(expected), out.decode())
        for got, want in zip(lines, expected):
            if want.startswith((r"\[", "- connected")):
                self.assertRegex(got, "^" + want + "$")
            else:
                self.assertEqual(got, want, out.decode())
        self.assertIn(b"3 messages ready", err)

    def test_imap_keeps_the_folders_and_fetches_every_message_byte_for_byte(self):
        imap_port = free_port()
        serving = self.serve("--password-file", str(self.password_file),
                             "--imap-port", str(imap_port))
        started = serving.wait_for_line(r"MAILFERRY STARTED IMAP at Port:%d$" % imap_port)
        self.assertIsNotNone(started)
        client = imaplib.IMAP4("127.0.0.1", imap_port, timeout=WAIT)
        client.login("mailferry", PASSWORD)
        status, listed = client.list()
        self.assertEqual(status, "OK")
        self.assertEqual(sorted(line.decode().rsplit(" ", 1)[1].strip('"') for line in listed),
                         ["INBOX", "sub"])
        for mailbox, names in (("INBOX", ("a.eml", "c.eml")), ("sub", ("sub/b.eml",))):
            status, count = client.select(mailbox, readonly=True)
            self.assertEqual((status, int(count[0])), ("OK", len(names)))
            status, parts = client.fetch("1:*", "(BODY.PEEK[])")
            self.assertEqual(status, "OK")
            received = sorted(part[1] for part in parts if isinstance(part, tuple))
            self.assertEqual(received, sorted(MESSAGES[name] for name in names))
        client.logout()
        serving.process.send_signal(signal.SIGTERM)
        status, out, _ = serving.finish()
        self.assertIn(b"IMAP: 2 messages fetched whole from INBOX, 1 from sub", out)
        # Fetched whole over IMAP counts as sent: the run is a complete download.
        self.assertIn(b"Sent 3 of 3 messages", out)
        self.assertEqual(status, 0)
        self.assertRegex(out.decode().splitlines()[-1], r"MAILFERRY STOPPED$")

    def test_fetchmail_downloads_everything(self):
        serving = self.serve("--password-file", str(self.password_file), "--user", "importer")
        self.started(serving)
        outdir = self.root / "fetched"
        outdir.mkdir()
        fetched = subprocess.run(["bash", os.path.join(CLIENTS, "fetchmail_download.sh"), str(self.port),
                                  "importer", PASSWORD, str(outdir)], capture_output=True, timeout=120)
        self.assertEqual(fetched.returncode, 0, fetched.stdout + fetched.stderr)
        got = sorted(path.read_bytes() for path in outdir.iterdir())
        # fetchmail hands each message to its MDA with LF line ends.
        self.assertEqual(got, sorted(m.replace(b"\r\n", b"\n") + b"\n" for m in MESSAGES.values()))
        status, out, err = serving.finish()
        self.assertEqual(status, 0, err)
        self.assertIn(b"\nSent 3 of 3 messages\n", out)
        self.assertRegex(out.decode().splitlines()[-1], r"MAILFERRY STOPPED$")

    def test_keep_running_serves_after_the_download_until_sigterm(self):
        env = without_display()
        env["MAILFERRY_PASSWORD"] = PASSWORD
        serving = self.serve("--keep-running", env=env)
        self.started(serving)
        self.assert_every_message(self.poplib_download())
        self.assertIsNotNone(serving.wait_for_line(r"^Sent 3 of 3 messages"))
        time.sleep(2.5)  # past the second after which a download's disconnect would stop it
        self.assertIsNone(serving.process.poll())
        # The next client finds the maildrop emptied, as in the window.
        client = poplib.POP3("127.0.0.1", self.port, timeout=WAIT)
        client.user("mailferry")
        client.pass_(PASSWORD)
        self.assertEqual(client.stat(), (0, 0))
        client.quit()
        serving.process.send_signal(signal.SIGTERM)
        status, out, err = serving.finish()
        self.assertEqual(status, 0, err)
        self.assertRegex(out.decode().splitlines()[-1], r"MAILFERRY STOPPED$")
        self.assertEqual(out.count(b"- disconnected"), 2)

    def test_sigint_while_serving_stops_cleanly(self):
        serving = self.serve("--password-file", str(self.password_file))
        self.started(serving)
        serving.process.send_signal(signal.SIGINT)
        status, out, err = serving.finish()
        self.assertEqual(status, 1)
        self.assertEqual(err.decode().splitlines()[-1],
                         "mailferry: stopped before every message was downloaded: no message was sent")
        self.assertRegex(out.decode().splitlines()[-1], r"MAILFERRY STOPPED$")
        with socket.socket() as again:  # the port is free again
            again.bind(("127.0.0.1", self.port))

    def test_a_second_signal_stops_at_once_while_a_download_holds_the_stop(self):
        serving = self.serve("--password-file", str(self.password_file))
        self.started(serving)
        client = poplib.POP3("127.0.0.1", self.port, timeout=WAIT)
        client.user("mailferry")
        client.pass_(PASSWORD)
        client.retr(1)  # a download in progress: the first signal waits for it, up to 30 s
        serving.process.send_signal(signal.SIGTERM)
        # Signals sent together arrive as one: the second goes once the first was taken.
        said = b""
        while b"interrupt again to stop now" not in said:
            ready, _, _ = select.select([serving.process.stderr], [], [], WAIT)
            self.assertTrue(ready, "no word of the first signal: " + said.decode())
            said += os.read(serving.process.stderr.fileno(), 4096)
        serving.process.send_signal(signal.SIGTERM)
        status, _, err = serving.finish()
        self.assertEqual(status, 1)
        self.assertEqual((said + err).decode().splitlines()[-1], "mailferry: stopped at once by a second signal")
        client.sock.close()

    def test_logged_user_names_are_cut_short(self):
        imap_port = free_port()
        serving = self.serve("--password-file", str(self.password_file), "--imap-port", str(imap_port),
                             "--keep-running")
        self.assertIsNotNone(serving.wait_for_line(r"MAILFERRY STARTED IMAP"))
        pop = poplib.POP3("127.0.0.1", self.port, timeout=WAIT)
        pop.user("u" * 10000)
        with self.assertRaises(poplib.error_proto):
            pop.pass_("wrong")
        imap = imaplib.IMAP4("127.0.0.1", imap_port, timeout=WAIT)
        with self.assertRaises(imaplib.IMAP4.error):
            imap.login("v" * 60000, "wrong")
        imap.logout()
        pop.quit()
        serving.process.send_signal(signal.SIGTERM)
        _, out, _ = serving.finish()
        failures = [line for line in out.decode().splitlines() if "login failed for user" in line]
        self.assertEqual(len(failures), 2, out.decode()[:2000])
        self.assertIn('user "%s\u2026 (10000 bytes)" from' % ("u" * 256), failures[0])
        self.assertIn('user "%s\u2026 (60000 bytes)" from' % ("v" * 256), failures[1])
        self.assertTrue(all(len(line) < 400 for line in failures))

    def test_every_failure_says_why_and_fails(self):
        empty = self.root / "empty"
        empty.mkdir()
        left_out = self.root / "left-out"
        left_out.mkdir()
        os.mkfifo(left_out / "pipe.eml")
        (self.root / "blank").write_text("\n")
        (self.root / "blank").chmod(0o600)
        shared = {}
        for name, mode in (("world-readable", 0o644), ("group-readable", 0o640)):
            shared[name] = self.root / name
            shared[name].write_text(PASSWORD + "\n")
            shared[name].chmod(mode)
        taken = socket.socket()
        self.addCleanup(taken.close)
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        taken_port = taken.getsockname()[1]
        pw = ["--password-file", str(self.password_file)]
        folder = str(self.folder)
        failed, usage = 1, 2
        cases = [
            ("no such folder", [str(self.root / "missing")] + pw, {}, failed,
             "the folder %s does not exist" % (self.root / "missing")),
            ("a file for the folder", [str(self.password_file)] + pw, {}, failed,
             "%s is a file, not a folder" % self.password_file),
            ("port taken", [folder, "--port", str(taken_port)] + pw, {}, failed,
             "the bridge did not start: Port %d: Address already in use" % taken_port),
            ("empty password file", [folder, "--password-file", str(self.root / "blank")], {}, failed,
             "the password file %s holds no password" % (self.root / "blank")),
            ("missing password file", [folder, "--password-file", str(self.root / "nope")], {}, failed,
             "cannot read the password file %s: No such file or directory" % (self.root / "nope")),
            ("password file others can read", [folder, "--password-file", str(shared["world-readable"])], {},
             failed, "the password file %s can be read by other users; chmod 600 it (or give "
             "--insecure-password-file)" % shared["world-readable"]),
            ("password file its group can read", [folder, "--password-file", str(shared["group-readable"])], {},
             failed, "the password file %s can be read by other users; chmod 600 it (or give "
             "--insecure-password-file)" % shared["group-readable"]),
            ("no password anywhere", [folder], {}, failed,
             "no password: give --password-file FILE or set MAILFERRY_PASSWORD "
             "(there is no terminal to ask on)"),
            ("empty password variable", [folder], {"MAILFERRY_PASSWORD": ""}, failed,
             "MAILFERRY_PASSWORD is set but empty"),
            ("user name with a space", [folder, "--user", "two words"] + pw, {}, failed,
             "the bridge did not start: Bridge account: use ASCII letters, digits and signs only, "
             "without spaces."),
            ("no files", [str(empty)] + pw, {}, failed, "no *.EML files in %s" % empty),
            ("no mbox files", [str(empty), "--type", "mbox"] + pw, {}, failed, "no mbox files in %s" % empty),
            ("no Maildir", [str(empty), "--type", "maildir"] + pw, {}, failed, "no Maildir folders in %s" % empty),
            ("no mail at all", [str(empty), "--type", "all"] + pw, {}, failed, "no mail files in %s" % empty),
            ("every file left out", [str(left_out)] + pw, {}, failed,
             "nothing to serve: the check left every file out"),
            ("unknown type", [folder, "--type", "pab"] + pw, {}, usage,
             "Unknown --type 'pab': use eml, emlx, msg, mbox, maildir, pst or all."),
            ("port out of range", [folder, "--port", "70000"] + pw, {}, usage,
             "--port needs a number from 1 to 65535, not '70000'."),
            ("IMAP port out of range", [folder, "--imap-port", "0"] + pw, {}, usage,
             "--imap-port needs a number from 1 to 65535, not '0'."),
            ("password on the command line", [folder, "--password", PASSWORD], {}, usage,
             "Unknown option 'password'."),
            ("no folder", ["--password-file", str(self.password_file)], {}, usage, "serve needs one FOLDER."),
            ("TLS certificate without its key", [folder, "--tls-cert", "cert.pem"] + pw, {}, usage,
             "--tls-cert and --tls-key go together: give both."),
            ("TLS required and plain logins allowed", [folder, "--tls-required", "--allow-plain-logins"] + pw,
             {}, usage, "--tls-required and --allow-plain-logins contradict each other: give one."),
            ("IMAP over TLS without IMAP", [folder, "--imaps-port", "2993"] + pw, {}, usage,
             "--imaps-port needs --imap-port."),
            ("TLS port out of range", [folder, "--pop3s-port", "70000"] + pw, {}, usage,
             "--pop3s-port needs a number from 0 to 65535, not '70000'."),
            ("own certificate missing",
             [folder, "--tls-cert", str(self.root / "none.pem"), "--tls-key", str(self.root / "none.key"),
              "--pop3s-port", "0"] + pw, {"XDG_DATA_HOME": str(self.root / "data")}, failed,
             "Cannot read the TLS certificate %s: No such file or directory" % (self.root / "none.pem")),
        ]
        for name, arguments, variables, status, message in cases:
            with self.subTest(name):
                env = without_display()
                env.update(variables)
                run = subprocess.run([PROGRAM, "serve"] + arguments, capture_output=True, env=env,
                                     timeout=WAIT, start_new_session=True)
                self.assertEqual(run.returncode, status, run.stderr)
                lines = run.stderr.decode().splitlines()
                self.assertIn(message, [line.removeprefix("mailferry: ") for line in lines], run.stderr)
                self.assertNotIn(PASSWORD.encode(), run.stdout + run.stderr)

    def test_tls_prints_the_fingerprints_of_a_certificate_made_once(self):
        data = self.root / "data"
        env = without_display()
        env["XDG_DATA_HOME"] = str(data)
        certificate = data / "mailferry" / "tls-certificate.pem"
        printed = []
        for _ in range(2):
            serving = self.serve("--password-file", str(self.password_file), "--tls", "--pop3s-port", "0", env=env)
            self.started(serving)
            # A client on this computer still logs in without TLS, as it was set up to.
            self.assert_every_message(self.poplib_download())
            status, _, err = serving.finish()
            self.assertEqual(status, 0, err)
            said = err.decode()
            self.assertIn("mailferry: TLS offered (STLS); clients may log in without it\n", said)
            self.assertIn("mailferry: TLS certificate %s\n" % certificate, said)
            printed.append(re.search(r"SHA-256 fingerprint ([0-9A-F:]{95})\n  MD5 fingerprint ([0-9A-F:]{47})\n",
                                     said).groups())
        self.assertEqual(printed[0], printed[1])
        self.assertEqual(stat.S_IMODE((data / "mailferry" / "tls-key.pem").stat().st_mode), 0o600)
        for digest, shown in (("-sha256", printed[0][0]), ("-md5", printed[0][1])):
            openssl = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", digest, "-in", str(certificate)],
                                     capture_output=True, check=True)
            self.assertEqual(openssl.stdout.decode().strip().split("=", 1)[1], shown)

    def test_serving_other_computers_requires_tls_of_them_unless_plain_logins_are_allowed(self):
        env = without_display()
        env["XDG_DATA_HOME"] = str(self.root / "data")
        cases = [
            ([], "mailferry: listening on every network interface: other computers can connect, and must start "
                 "TLS before they log in\n", "clients on this computer may log in without it"),
            (["--allow-plain-logins"], "mailferry: listening on every network interface: other computers can "
             "connect, and the password travels unencrypted\n", "clients may log in without it"),
            (["--tls-required"], "must start TLS before they log in", "every client must start it before logging in"),
        ]
        for extra, listening, required in cases:
            with self.subTest(extra):
                serving = self.serve("--password-file", str(self.password_file), "--listen", "all",
                                     "--pop3s-port", "0", "--keep-running", *extra, env=env)
                self.started(serving)
                serving.process.send_signal(signal.SIGTERM)
                _, _, err = serving.finish()
                said = err.decode()
                self.assertIn(listening, said)
                self.assertIn("TLS offered (STLS); " + required + "\n", said)

    def test_a_password_file_others_can_read_is_taken_when_asked_to(self):
        self.password_file.chmod(0o644)
        serving = self.serve("--password-file", str(self.password_file), "--insecure-password-file")
        self.started(serving)
        self.assert_every_message(self.poplib_download())
        status, _, err = serving.finish()
        self.assertEqual(status, 0, err)

    def test_an_mbox_file_by_its_type(self):
        (self.folder / "box.mbox").write_bytes(b"From a@example.org Mon Jan  1 00:00:00 2024\nSubject: m1\n\none\n\n"
                                               b"From b@example.org Mon Jan  1 00:00:00 2024\nSubject: m2\n\ntwo\n")
        serving = self.serve("--password-file", str(self.password_file), "--type", "mbox")
        self.started(serving)
        received = self.poplib_download()
        self.assertEqual(len(received), 2)
        self.assertTrue(received[0].startswith(b"Subject: m1\r\n") or received[1].startswith(b"Subject: m1\r\n"),
                        received)
        status, _, err = serving.finish()
        self.assertEqual(status, 0, err)

    def test_mbox_dialects_split_into_their_messages_with_crlf_lines(self):
        """Each writer's way of separating messages, read by Python's email package as it arrives."""
        date = b"Mon Jan  1 00:00:00 2024"
        dialects = {
            # no empty line before a separator, as old Netscape and Thunderbird wrote
            "netscape.mbox": b"From - " + date + b"\nSubject: n1\n\nbody\nFrom - " + date + b"\nSubject: n2\n\nx\n",
            # lines ended by CR alone
            "oldmac.mbox": b"From a " + date + b"\rSubject: c1\r\rline\r>From quoted\r\rFrom b " + date +
                           b"\rSubject: c2\r\ry\r",
            # a byte-order mark first, a "From " text line after an empty line
            "bom.mbox": b"\xef\xbb\xbfFrom a " + date + b"\nSubject: b1\n\nHi\n\nFrom Russia with love\n\nFrom b " +
                        date + b"\nSubject: b2\n\nz\n",
            # CR LF, and a Content-Length that does not land on a separator
            "crlf.mbox": b"From a " + date + b"\r\nSubject: w1\r\nContent-Length: 3\r\n\r\nhello\r\n\r\nFrom b " + date +
                         b"\r\nSubject: w2\r\n\r\nq\r\n",
        }
        for name, content in dialects.items():
            (self.folder / name).write_bytes(content)
        serving = self.serve("--password-file", str(self.password_file), "--type", "mbox")
        self.started(serving)
        client = poplib.POP3("127.0.0.1", self.port, timeout=WAIT)
        client.user("mailferry")
        client.pass_(PASSWORD)
        count, _ = client.stat()
        subjects = {}
        for n in range(1, count + 1):
            _, lines, _ = client.retr(n)
            for line in lines:
                self.assertNotIn(b"\r", line, "a line break that is not CR LF")
            message = email.message_from_bytes(b"\r\n".join(lines), policy=email.policy.default)
            subjects[message["Subject"]] = message.get_content().replace("\r\n", "\n")
        client.quit()
        self.assertEqual(subjects, {"n1": "body\n", "n2": "x\n", "c1": "line\nFrom quoted\n", "c2": "y\n",
                                    "b1": "Hi\n\nFrom Russia with love\n", "b2": "z\n", "w1": "hello\n", "w2": "q\n"})
        status, _, err = serving.finish()
        self.assertEqual(status, 0, err)

    def test_many_alike_problems_are_counted_after_a_few_examples(self):
        empties = 25
        (self.folder / "box.mbox").write_bytes(b"From a Mon Jan  1 00:00:00 2024\nSubject: kept\n\nbody\n" +
                                               b"From b Mon Jan  1 00:00:00 2024\n" * empties)
        serving = self.serve("--password-file", str(self.password_file), "--type", "mbox", "--keep-running")
        self.started(serving)
        serving.process.send_signal(signal.SIGTERM)
        _, _, err = serving.finish()
        lines = err.decode().splitlines()
        self.assertEqual(len([line for line in lines if line.endswith(": left out: empty")]), 10, lines)
        self.assertIn("mailferry: 25 messages left out in all: empty (the first 10 are listed)", lines)
        self.assertIn("mailferry: 1 message ready (25 bytes). 25 are empty and were left out.", lines)

    def test_mail_files_of_the_chosen_type_only_and_no_sub_folders(self):
        (self.folder / "d.emlx").write_bytes(b"12\nSubject: x\n\nhi\n")
        serving = self.serve("--password-file", str(self.password_file), "--no-subdirs")
        self.started(serving)
        received = self.poplib_download()
        self.assert_every_message(received, ["a.eml", "c.eml"])
        status, _, err = serving.finish()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    PROGRAM, CLIENTS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
