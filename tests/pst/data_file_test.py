#!/usr/bin/env python3
"""Outlook data files served by the real program, against libpff's own export (pffexport) of the
same files: the folder tree and the items of each folder over IMAP, the read state, every
attachment's bytes, every message through POP3 read by Python's email package without a defect,
the tree as mbsync pulls it; and damaged copies, which must neither crash nor hang the bridge.
usage: data_file_test.py PROGRAM SAMPLES_FOLDER MBSYNC_SCRIPT"""

import base64
import datetime
import email
import email.policy
import hashlib
import imaplib
import os
import poplib
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from collections import Counter, defaultdict
from pathlib import Path

PROGRAM = ""
SAMPLES = Path()
MBSYNC = ""
PASSWORD = "pst-Pass-1"
WAIT = 60  # seconds; generous for the sanitizer builds

# Each sample with the folder pffexport writes the top of its IPM subtree to. A store without any
# item is left out: it gives no entry to serve.
SAMPLE_TOPS = {
    "asj_passwordprotectedPST.pst": "Top of Personal Folders",
    "gopst_32-bit.pst": "Top of Personal Folders",
    "gopst_test-from-aspose.ost": "Top of Personal Folders",
    "hh_alpha-beta-gamma-delta.pst": "Outlook データ ファイルのトップ",
    "hh_contacts.pst": "Outlook データ ファイルのトップ",
    "pstsdk_submessage.pst": "Top of Outlook data file",
    "pstsdk_test_ansi.pst": "Top of Personal Folders",
    "pstsdk_test_unicode.pst": "Top of Personal Folders",
    "rm_attachAndInline.pst": "Outlook データ ファイルのトップ",
    "rm_msgInMsg.pst": "Outlook データ ファイルのトップ",
    "tika_testPST.pst": "Début du fichier de données Outlook",
    "tika_testPST_variousBodyTypes.pst": "Top of Outlook data file",
}
ITEM_FOLDER = re.compile(r"^[A-Za-z]+\d{5}$")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Export:
    """What pffexport finds in one file: per folder below the IPM top (as "" and "A/B"), its
    items, the read ones among them, and the sha256 digests of the attachments' bytes."""

    def __init__(self, sample, scratch):
        target = scratch / ("export-" + sample.name)
        log = scratch / ("export-" + sample.name + ".log")
        subprocess.run(["pffexport", "-q", "-l", str(log), "-t", str(target), str(sample)],
                       check=True, stdout=subprocess.DEVNULL, timeout=WAIT)
        top = Path(str(target) + ".export") / SAMPLE_TOPS[sample.name]
        self.items = Counter()
        self.read = Counter()
        self.delivered = defaultdict(Counter)  # per folder, the delivery times to the second
        self.attachments = Counter()
        self.folders = set()
        for folder, names, files in os.walk(top):
            here = Path(folder)
            relative = here.relative_to(top).as_posix()
            relative = "" if relative == "." else relative
            if ITEM_FOLDER.match(here.name):
                names[:] = []  # an item's own folders (its attachments) are no folders of the file
                parent = here.parent.relative_to(top).as_posix()
                parent = "" if parent == "." else parent
                self.items[parent] += 1
                said = "".join(text.read_text(errors="replace") for text in here.glob("*.txt"))
                if re.search(r"^Flags:.*\bRead\b", said, re.M):
                    self.read[parent] += 1
                delivered = re.search(r"^Delivery time:\s*(\w{3} \d+, \d{4} \d\d:\d\d:\d\d)", said, re.M)
                if delivered:
                    when = datetime.datetime.strptime(delivered.group(1), "%b %d, %Y %H:%M:%S")
                    self.delivered[parent][int(when.replace(tzinfo=datetime.timezone.utc).timestamp())] += 1
                attached = here / "Attachments"
                if attached.is_dir():
                    for item in attached.iterdir():
                        if item.is_file():
                            self.attachments[hashlib.sha256(item.read_bytes()).hexdigest()] += 1
                continue
            self.folders.add(relative)
        # pffexport skips some item classes (posts), saying so in its log, which does not tell in
        # which of the folders it has been in.
        self.skipped = sum(1 for line in log.read_text(errors="replace").splitlines()
                           if line.startswith("Skipped export of item"))


def imap_client(port):
    client = imaplib.IMAP4("127.0.0.1", port, timeout=WAIT)
    client.login("mailferry", PASSWORD)
    return client


def mailbox_names(client):
    _, listed = client.list()
    names = []
    for line in listed:
        match = re.match(rb'\((?P<attributes>[^)]*)\) "/" (?P<name>.*)$', line)
        name = match.group("name").decode()
        names.append((name.strip('"'), b"\\Noselect" in match.group("attributes")))
    return names


def decoded_name(name):
    """A mailbox name in modified UTF-7 (RFC 3501 5.1.3) as text."""
    def piece(match):
        text = match.group(1)
        if text == "":
            return "&"
        data = (text.replace(",", "/") + "=" * (-len(text) % 4)).encode()
        return base64.b64decode(data).decode("utf-16-be")
    return re.sub(r"&([A-Za-z0-9+,]*)-", piece, name)


def parts_digests(message):
    """sha256 of each attachment's decoded bytes, attached messages' parts included."""
    digests = Counter()
    for part in message.walk():
        if part.is_multipart() or part.get_content_type() == "message/rfc822":
            continue
        if part.get_content_disposition() in ("attachment", "inline") and part.get_filename():
            digests[hashlib.sha256(part.get_payload(decode=True) or b"").hexdigest()] += 1
    return digests


def defects_of(message):
    found = []
    for part in message.walk():
        found.extend(type(defect).__name__ for defect in part.defects)
    return found


class Serving:
    def __init__(self, folder, scratch):
        self.pop3 = free_port()
        self.imap = free_port()
        password = scratch / "password"
        password.write_text(PASSWORD + "\n")
        password.chmod(0o600)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.process = subprocess.Popen(
            [PROGRAM, "serve", str(folder), "--type", "pst", "--port", str(self.pop3), "--imap-port",
             str(self.imap), "--password-file", str(password)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
        self.stdout = b""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and self.process.poll() is None:
            line = self.process.stdout.readline()
            self.stdout += line
            if b"MAILFERRY STARTED" in line:
                return
        self.stop()

    def started(self):
        return self.process.poll() is None

    def stop(self):
        """The exit status and standard error."""
        if self.process.poll() is None:
            self.process.terminate()
        try:
            status = self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        error = self.process.stderr.read().decode(errors="replace")
        self.process.stdout.close()
        self.process.stderr.close()
        return status, error


class SamplesTest(unittest.TestCase):
    """Every sample served at once, compared file by file."""

    @classmethod
    def setUpClass(cls):
        cls.scratch_dir = tempfile.TemporaryDirectory()
        cls.scratch = Path(cls.scratch_dir.name)
        cls.folder = cls.scratch / "archives"
        cls.folder.mkdir()
        for name in list(SAMPLE_TOPS) + ["msrs_Empty.pst"]:
            shutil.copy(SAMPLES / name, cls.folder / name)
        cls.exports = {name: Export(cls.folder / name, cls.scratch) for name in SAMPLE_TOPS}
        cls.serving = Serving(cls.folder, cls.scratch)
        if not cls.serving.started():
            status, error = cls.serving.stop()
            raise AssertionError("the bridge did not start (%s): %s" % (status, error))

    @classmethod
    def tearDownClass(cls):
        cls.serving.stop()
        cls.scratch_dir.cleanup()

    def test_each_folder_is_a_mailbox_with_the_items_libpff_exports(self):
        client = imap_client(self.serving.imap)
        names = dict(mailbox_names(client))
        for sample, export in self.exports.items():
            with self.subTest(sample=sample):
                served = {decoded_name(name)[len(sample):].lstrip("/"): noselect
                          for name, noselect in names.items() if decoded_name(name).split("/")[0] == sample}
                self.assertEqual(set(served), export.folders)
                self.assertFalse(any(served.values()), "every folder can be selected")
                total = 0
                for folder in sorted(export.folders):
                    name = [n for n in names if decoded_name(n) == (sample + "/" + folder).rstrip("/")][0]
                    status, count = client.select('"%s"' % name, readonly=True)
                    self.assertEqual(status, "OK", name)
                    count = int(count[0])
                    total += count
                    self.assertGreaterEqual(count, export.items[folder], folder)
                    self.assertLessEqual(count, export.items[folder] + export.skipped, folder)
                    if not count:
                        continue
                    _, flags = client.fetch("1:*", "(FLAGS INTERNALDATE)")
                    seen = sum(1 for line in flags if b"\\Seen" in line)
                    dates = Counter(int(time.mktime(imaplib.Internaldate2tuple(line))) for line in flags)
                    self.assertEqual(export.delivered[folder] - dates, Counter(),
                                     folder + ": INTERNALDATE is the delivery time")
                    self.assertGreaterEqual(seen, export.read[folder], folder + ": messages read")
                    self.assertLessEqual(seen, export.read[folder] + export.skipped, folder)
                self.assertEqual(total, sum(export.items.values()) + export.skipped)
        client.logout()

    def test_attachments_have_the_bytes_libpff_exports(self):
        client = imap_client(self.serving.imap)
        names = [name for name, _ in mailbox_names(client)]
        for sample, export in self.exports.items():
            with self.subTest(sample=sample):
                served = Counter()
                for name in names:
                    if decoded_name(name).split("/")[0] != sample:
                        continue
                    _, count = client.select('"%s"' % name, readonly=True)
                    if int(count[0]) == 0:
                        continue
                    _, fetched = client.fetch("1:*", "(BODY.PEEK[])")
                    for item in fetched:
                        if isinstance(item, tuple):
                            served += parts_digests(email.message_from_bytes(item[1], policy=email.policy.default))
                missing = export.attachments - served
                self.assertEqual(missing, Counter(), "attachments not served with libpff's bytes")
        client.logout()

    def test_pop3_serves_every_item_as_a_message_without_defects(self):
        client = poplib.POP3("127.0.0.1", self.serving.pop3, timeout=WAIT)
        client.user("mailferry")
        client.pass_(PASSWORD)
        count, _ = client.stat()
        self.assertEqual(count, sum(sum(export.items.values()) + export.skipped
                                    for export in self.exports.values()))
        for number in range(1, count + 1):
            raw = b"\r\n".join(client.retr(number)[1]) + b"\r\n"
            message = email.message_from_bytes(raw, policy=email.policy.default)
            with self.subTest(message=number, subject=str(message["Subject"])):
                self.assertEqual(defects_of(message), [])
                self.assertIsNotNone(message["Date"])
        client.quit()

    def test_mbsync_pulls_the_folder_tree(self):
        if not shutil.which("mbsync"):
            self.skipTest("mbsync is not installed")
        target = self.scratch / "mbsync"
        subprocess.run(["bash", MBSYNC, str(self.serving.imap), "mailferry", PASSWORD, str(target)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=WAIT * 4)
        maildir = target / "maildir"
        pulled = {p.parent.relative_to(maildir).as_posix() for p in maildir.rglob("cur")}
        client = imap_client(self.serving.imap)
        listed = {name for name, noselect in mailbox_names(client) if not noselect}
        client.logout()
        self.assertEqual({decoded_name(name) for name in pulled}, {decoded_name(n) for n in listed})
        self.assertIn("asj_passwordprotectedPST.pst", {decoded_name(name) for name in pulled},
                      "the top folder of a file, empty, arrives too")


def damaged(source, kind):
    data = bytearray(source.read_bytes())
    rng = random.Random(kind)
    if kind == "truncated to half":
        return bytes(data[: len(data) // 2])
    if kind == "truncated to its header":
        return bytes(data[:4096])
    if kind == "empty":
        return b""
    if kind == "bytes flipped in the header":
        for _ in range(64):
            data[rng.randrange(0, 512)] ^= 0x55
    elif kind == "a few bytes flipped in the data":
        for _ in range(40):
            data[rng.randrange(512, len(data))] ^= 0xFF
    elif kind == "many bytes flipped in the data":
        for _ in range(4000):
            data[rng.randrange(512, len(data))] ^= 0xFF
    elif kind == "not a data file":
        return b"Subject: not an Outlook file\n\n" * 200
    return bytes(data)


class DamagedTest(unittest.TestCase):
    """Each damaged copy beside a sound file: the bridge starts, serves the sound file and every item
    of the copy it can read, and reports the rest; none crashes it or makes it hang."""

    KINDS = ["truncated to half", "truncated to its header", "empty", "bytes flipped in the header",
             "a few bytes flipped in the data", "many bytes flipped in the data", "not a data file"]

    def test_damaged_copies(self):
        sound = SAMPLES / "rm_msgInMsg.pst"
        for kind in self.KINDS:
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as scratch_name:
                scratch = Path(scratch_name)
                folder = scratch / "archives"
                folder.mkdir()
                shutil.copy(sound, folder / "sound.pst")
                (folder / "damaged.pst").write_bytes(damaged(SAMPLES / "tika_testPST.pst", kind))
                serving = Serving(folder, scratch)
                self.assertTrue(serving.started(), kind)
                client = poplib.POP3("127.0.0.1", serving.pop3, timeout=WAIT)
                client.user("mailferry")
                client.pass_(PASSWORD)
                count, _ = client.stat()
                for number in range(1, count + 1):
                    email.message_from_bytes(b"\r\n".join(client.retr(number)[1]), policy=email.policy.default)
                client.quit()
                status, error = serving.stop()
                self.assertGreaterEqual(count, 1, "the sound file is served")
                self.assertNotIn(status, (-11, -6, 134, 139), error)
                if count == 1 and kind != "empty":
                    self.assertIn("damaged.pst", error, "the unreadable copy is reported")


if __name__ == "__main__":
    PROGRAM, SAMPLES, MBSYNC = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    unittest.main(argv=[sys.argv[0], "-v"])
