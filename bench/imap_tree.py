#!/usr/bin/env python3
"""Writes the same messages twice: as .eml files in a folder per mailbox (for the bridge) and as a
Maildir++ tree (for the peer), so that both serve the same bytes under the same mailbox names.
usage: imap_tree.py OUT MESSAGES FOLDERS
OUT/eml/fNN/MMMMMM.eml and OUT/Maildir/.fNN/cur/MMMMMM.bench:2, ; OUT/Maildir's own INBOX is empty.
Sizes from 1 to 16 KiB (about 4 KiB on average), every tenth message a multipart with a small
attachment; the same OUT, MESSAGES and FOLDERS give the same bytes."""

import base64
import random
import sys
from pathlib import Path


def body_text(rng, size):
    words = ["archive", "folder", "invoice", "meeting", "report", "customer", "order", "thanks",
             "regards", "project", "summary", "tomorrow", "question", "answer", "budget"]
    lines, length = [], 0
    while length < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(6, 12)))
        lines.append(line)
        length += len(line) + 2
    return "\r\n".join(lines) + "\r\n"


def message(rng, number, folder):
    size = min(16384, max(1024, int(rng.expovariate(1 / 4096))))
    headers = (f"From: Sender {number % 97} <sender{number % 97}@example.org>\r\n"
               f"To: Archive <archive@example.org>\r\n"
               f"Subject: {folder} message {number}\r\n"
               f"Date: Mon, {1 + number % 28:02d} Jan 2024 {number % 24:02d}:{number % 60:02d}:00 +0000\r\n"
               f"Message-ID: <{number}.{folder}@bench.example.org>\r\n"
               f"MIME-Version: 1.0\r\n")
    if number % 10:
        return (headers + "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body_text(rng, size)).encode()
    attachment = base64.encodebytes(rng.randbytes(size // 2)).decode().replace("\n", "\r\n")
    return (headers + 'Content-Type: multipart/mixed; boundary="b"\r\n\r\n'
            "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body_text(rng, size // 2) +
            "--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" + attachment + "--b--\r\n").encode()


def maildir(path):
    for part in ("cur", "new", "tmp"):
        (path / part).mkdir(parents=True, exist_ok=True)


def main():
    out, count, folders = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(f"{count}/{folders}")
    maildir(out / "Maildir")
    for number in range(count):
        folder = f"f{number % folders:02d}"
        data = message(rng, number, folder)
        eml = out / "eml" / folder / f"{number:06d}.eml"
        eml.parent.mkdir(parents=True, exist_ok=True)
        eml.write_bytes(data)
        box = out / "Maildir" / ("." + folder)
        if not (box / "cur").is_dir():
            maildir(box)
        (box / "cur" / f"{number:06d}.bench:2,").write_bytes(data)
    (out / "done").write_text(f"{count} {folders}\n")


if __name__ == "__main__":
    main()
