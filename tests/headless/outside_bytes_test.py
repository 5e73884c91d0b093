#!/usr/bin/env python3
"""mailferry serve against a folder full of links and files that change after the check: no byte
from outside the searched folder goes out over POP3 or IMAP, links that stay inside are served, a
changed file is refused with its reason, logged and counted failed, and a huge or sparse partial
.emlx attachment costs neither memory nor a crash. Run as it is, and with openat2 refused by a
seccomp filter as some containers do, so that files are opened one name at a time.
usage: outside_bytes_test.py PROGRAM"""

import base64
import ctypes
import errno
import imaplib
import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import serve_test  # noqa: E402

PASSWORD = serve_test.PASSWORD
WAIT = serve_test.WAIT
SECRET = b"SECRET-FROM-OUTSIDE"
# The secret as it would appear in a base64 part, from any of its three alignments.
SECRET_FORMS = [SECRET] + [base64.b64encode(b"x" * shift + SECRET)[4:20] for shift in range(3)]
SYS_OPENAT2 = 437
MIB = 1024 * 1024


def forbid_openat2(error):
    """In the child, before it runs the program: openat2 fails with error, as in a container whose
    seccomp profile predates it."""
    def install():
        libc = ctypes.CDLL(None, use_errno=True)

        class Filter(ctypes.Structure):
            _fields_ = [("code", ctypes.c_ushort), ("jt", ctypes.c_ubyte), ("jf", ctypes.c_ubyte),
                        ("k", ctypes.c_uint)]

        class Program(ctypes.Structure):
            _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.POINTER(Filter))]

        load, jump_equal, give = 0x20, 0x15, 0x06
        rules = (Filter * 6)(
            Filter(load, 0, 0, 4),                  # the architecture
            Filter(jump_equal, 0, 3, 0xC000003E),   # not x86-64: allowed
            Filter(load, 0, 0, 0),                  # the system call's number
            Filter(jump_equal, 0, 1, SYS_OPENAT2),
            Filter(give, 0, 0, 0x00050000 | error),  # fails with error
            Filter(give, 0, 0, 0x7FFF0000))          # allowed
        program = Program(len(rules), rules)
        if libc.prctl(38, 1, 0, 0, 0) != 0 or libc.prctl(22, 2, ctypes.byref(program), 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "cannot install the seccomp filter")
    return install


def partial_emlx(subject, parts):
    """A partial .emlx whose parts 2, 3, … (one for each of parts) await their attachments."""
    lines = [b"From: p@example.org", b"Subject: " + subject, b"MIME-Version: 1.0",
             b'Content-Type: multipart/mixed; boundary="b"', b"", b"--b", b"Content-Type: text/plain",
             b"", b"the text", ]
    for _ in range(parts):
        lines += [b"--b", b"Content-Type: application/octet-stream", b"Content-Transfer-Encoding: base64",
                  b"X-Apple-Content-Length: 10", b"", b""]
    message = b"\n".join(lines + [b"--b--", b""])
    return str(len(message)).encode() + b"\n" + message + b'<?xml version="1.0"?>\n<plist/>\n'


class Pop3:
    """A raw POP3 session: replies read whole, messages counted rather than kept as lines."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        self.buffer = b""
        self.line()
        assert self.command(b"USER mailferry").startswith(b"+OK")
        assert self.command(b"PASS " + PASSWORD.encode()).startswith(b"+OK")

    def line(self):
        while b"\r\n" not in self.buffer:
            self.buffer += self.socket.recv(1 << 16)
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def command(self, text):
        self.socket.sendall(text + b"\r\n")
        return self.line()

    def retrieve(self, number, command=b"RETR %d"):
        """The status line and the message as sent (still dot-stuffed, without the final dot)."""
        status = self.command(command % number)
        if not status.startswith(b"+OK"):
            return status, None
        chunks, tail = [], b""
        data = self.buffer
        self.buffer = b""
        while True:
            joined = tail + data
            end = joined.find(b"\r\n.\r\n")
            if end >= 0:
                chunks.append(joined[:end + 2])
                self.buffer = joined[end + 5:]
                return status, b"".join(chunks)
            chunks.append(joined[:-4])
            tail = joined[-4:]
            data = self.socket.recv(1 << 20)

    def close(self):
        self.command(b"QUIT")
        self.socket.close()


class OutsideBytes(unittest.TestCase):
    refused_openat2 = None  # the error a filter makes openat2 fail with, or None

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        root = Path(self.scratch.name)
        self.folder = root / "mail"
        self.outside = root / "outside"
        self.cache = root / "cache"
        self.outside.mkdir()
        (self.outside / "shadow").write_bytes(b"Subject: shadow\r\n\r\n" + SECRET + b"\r\n")
        (self.outside / "part").mkdir()
        (self.outside / "part" / "x.bin").write_bytes(SECRET)
        self.password_file = root / "password"
        self.password_file.write_text(PASSWORD + "\n")
        self.password_file.chmod(0o600)
        self.port = serve_test.free_port()
        self.imap_port = serve_test.free_port()

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, relative, content):
        path = self.folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def link(self, relative, target):
        path = self.folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.symlink_to(target)

    def serve(self, file_type="all"):
        env = serve_test.without_display()
        env["XDG_CACHE_HOME"] = str(self.cache)
        serve_test.PROGRAM = PROGRAM
        serving = serve_test.Serving(
            [str(self.folder), "--port", str(self.port), "--imap-port", str(self.imap_port), "--type",
             file_type, "--keep-running", "--password-file", str(self.password_file)], env=env,
            preexec_fn=forbid_openat2(self.refused_openat2) if self.refused_openat2 else None)
        self.addCleanup(serving.close)
        self.assertIsNotNone(serving.wait_for_line(r"MAILFERRY STARTED IMAP"))
        return serving

    def assert_nothing_from_outside(self, text):
        for form in SECRET_FORMS:
            self.assertNotIn(form, text)

    def subjects(self, pop3, count, command=b"RETR %d"):
        """Message number by subject, every message retrieved once (or its header by TOP)."""
        numbers = {}
        for number in range(1, count + 1):
            status, message = pop3.retrieve(number, command)
            self.assertTrue(status.startswith(b"+OK"), status)
            self.assert_nothing_from_outside(message)
            subject = message.split(b"\r\n", 2)[1] if message.startswith(b"From:") else message.split(b"\r\n", 1)[0]
            numbers[subject.split(b": ", 1)[1]] = number
        return numbers

    def test_links_made_before_the_check(self):
        self.write("a.eml", b"Subject: a\r\n\r\nplain\r\n")
        target = self.write("inside/target.eml", b"Subject: target\r\n\r\nreached through links\r\n")
        self.link("absolute.eml", target)
        self.link("relative.eml", "inside/target.eml")
        self.link("outside.eml", self.outside / "shadow")
        self.link("folder", self.outside)
        self.write("Box/Messages/7.partial.emlx", partial_emlx(b"partial", 4))
        self.link("Box/Attachments/7/2/x.bin", self.outside / "part" / "x.bin")
        self.link("Box/Attachments/7/3", self.outside / "part")
        self.write("Box/Attachments/7/4/x.bin", b"INSIDE-FILE")
        self.write("inside/part/x.bin", b"INSIDE-FOLDER")
        self.link("Box/Attachments/7/5", self.folder / "inside" / "part")
        serving = self.serve()

        pop3 = Pop3(self.port)
        count = int(pop3.command(b"STAT").split()[1])
        numbers = self.subjects(pop3, count)
        # The file and the two links to it are three messages of the same subject.
        self.assertEqual((count, sorted(numbers)), (5, [b"a", b"partial", b"target"]))
        status, rebuilt = pop3.retrieve(numbers[b"partial"])
        self.assertIn(base64.b64encode(b"INSIDE-FILE"), rebuilt)
        self.assertIn(base64.b64encode(b"INSIDE-FOLDER"), rebuilt)
        pop3.close()
        serving.process.send_signal(signal.SIGTERM)
        status, out, err = serving.finish()
        self.assert_nothing_from_outside(out + err)
        attachments = str(self.folder / "Box/Attachments/7")
        problems = err.decode().splitlines()
        self.assertIn("mailferry: %s: left out: cannot be read: link outside the searched folder"
                      % (self.folder / "outside.eml"), problems)
        for reported in (attachments + "/2/x.bin", attachments + "/3"):
            self.assertIn(reported + ": link outside the searched folder", err.decode())

    def test_files_changed_after_the_check(self):
        self.write("a.eml", b"Subject: a\r\n\r\nswapped for a link to a file outside\r\n")
        self.write("b.eml", b"Subject: b\r\n\r\ntruncated\r\n")
        self.write("c.eml", b"Subject: c\r\n\r\ngrown\r\n")
        self.write("sub/d.eml", b"Subject: d\r\n\r\nits folder swapped for a link outside\r\n")
        self.write("e.eml", b"Subject: e\r\n\r\nleft as it was\r\n")
        serving = self.serve("eml")
        pop3 = Pop3(self.port)
        numbers = self.subjects(pop3, 5, b"TOP %d 0")
        imap = imaplib.IMAP4("127.0.0.1", self.imap_port, timeout=WAIT)
        imap.login("mailferry", PASSWORD)
        self.assertEqual(imap.select("INBOX", readonly=True)[0], "OK")
        status, parts = imap.fetch("1:*", "(BODY.PEEK[HEADER.FIELDS (SUBJECT)])")
        in_inbox = {part[1].strip().split(b": ", 1)[1]: int(part[0].split()[0])
                    for part in parts if isinstance(part, tuple)}

        (self.folder / "a.eml").unlink()
        (self.folder / "a.eml").symlink_to(self.outside / "shadow")
        os.truncate(self.folder / "b.eml", 5)
        with open(self.folder / "c.eml", "ab") as grown:
            grown.write(b"more\r\n")
        (self.folder / "sub").rename(self.folder / "sub.old")
        (self.outside / "d.eml").write_bytes((self.outside / "shadow").read_bytes())
        (self.folder / "sub").symlink_to(self.outside)

        for name in (b"a", b"b", b"c", b"d"):
            status, message = pop3.retrieve(numbers[name])
            self.assertEqual(status, b"-ERR Cannot read message %d: it changed after the check" % numbers[name])
        status, message = pop3.retrieve(numbers[b"e"])
        self.assertEqual(message, b"Subject: e\r\n\r\nleft as it was\r\n\r\n")
        pop3.close()

        for name in (b"a", b"b", b"c"):
            status, reply = imap.fetch(str(in_inbox[name]), "(BODY.PEEK[])")
            self.assertEqual((status, reply[-1]), (
                "NO", b"[UNAVAILABLE] Cannot read message %d: it changed after the check" % in_inbox[name]))
        status, reply = imap.fetch(str(in_inbox[b"e"]), "(BODY.PEEK[])")
        self.assertEqual(status, "OK")
        imap.logout()

        serving.process.send_signal(signal.SIGTERM)
        status, out, err = serving.finish()
        self.assert_nothing_from_outside(out + err)
        for name in ("a.eml", "b.eml", "c.eml", "sub/d.eml"):
            self.assertIn(('Cannot open file "%s". it changed after the check' % (self.folder / name)).encode(), out)
        for name in ("a.eml", "b.eml", "c.eml"):
            self.assertIn(('IMAP: cannot open file "%s". it changed after the check' % (self.folder / name)).encode(),
                          out)
        self.assertIn(b"Sent 1 of 5 messages; 4 failed (see log)", out)
        self.assertEqual(status, 1)


class OutsideBytesWithoutOpenat2(OutsideBytes):
    refused_openat2 = errno.ENOSYS

    def test_the_filter_refuses_openat2(self):
        probe = ("import ctypes, os\n"
                 "libc = ctypes.CDLL(None, use_errno=True)\n"
                 "how = (ctypes.c_uint64 * 3)(0, 0, 0)\n"
                 "fd = os.open('/', os.O_PATH)\n"
                 "result = libc.syscall(%d, fd, b'.', how, 24)\n"
                 "print(result, ctypes.get_errno())\n" % SYS_OPENAT2)
        seen = subprocess.run([sys.executable, "-c", probe], capture_output=True,
                              preexec_fn=forbid_openat2(self.refused_openat2), check=True)
        self.assertEqual(seen.stdout.split(), [b"-1", str(self.refused_openat2).encode()])


class OutsideBytesWithOpenat2Forbidden(OutsideBytesWithoutOpenat2):
    refused_openat2 = errno.EPERM


class HugeAttachments(OutsideBytes):
    def test_a_sparse_attachment_of_30_gb_and_one_larger_than_the_budget(self):
        self.write("Box/Messages/8.partial.emlx", partial_emlx(b"sparse", 1))
        with open(self.write("Box/Attachments/8/2/x.bin", b""), "r+b") as sparse:
            sparse.truncate(30 << 30)
        self.write("Box/Messages/9.partial.emlx", partial_emlx(b"large", 1))
        large = 300 * MIB
        with open(self.write("Box/Attachments/9/2/x.bin", b""), "r+b") as hole:
            hole.truncate(large)
        serving = self.serve()
        pop3 = Pop3(self.port)
        listed = pop3.command(b"LIST 1"), pop3.command(b"LIST 2")
        sizes = sorted(int(line.split()[2]) for line in listed)
        self.assertLess(sizes[0], MIB)
        self.assertGreater(sizes[1], large * 4 // 3)
        for number in (1, 2):
            status, message = pop3.retrieve(number)
            self.assertEqual(int(status.split()[1]), len(message.replace(b"\r\n..", b"\r\n.")), status)
        pop3.close()
        with open("/proc/%d/status" % serving.process.pid) as status_file:
            peak = next(int(line.split()[1]) * 1024 for line in status_file if line.startswith("VmHWM:"))
        serving.process.send_signal(signal.SIGTERM)
        status, out, err = serving.finish()
        # The large one went through a temporary file: never held whole, and nothing left behind.
        self.assertLess(peak, large // 2, "peak resident memory %d MiB" % (peak // MIB))
        self.assertEqual(list((self.cache / "mailferry").iterdir()), [])
        attachment = str(self.folder / "Box/Attachments/8/2/x.bin")
        self.assertIn((attachment + ": left out, as it is larger than 3 GiB (%d bytes)" % (30 << 30)).encode(),
                      err + out)
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
