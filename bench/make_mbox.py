#!/usr/bin/env python3
"""Stream a large mbox file deterministically, for the scale benchmark.

usage: make_mbox.py OUT_FILE [--gib N] [--seed N]

Writes messages until the file holds N GiB (default 20): mostly text messages of 2 to 40 KiB, one
in fifty with a base64 attachment of up to 1 MiB. Every message starts with a dated "From " line
and ends with an empty line; body lines that begin with "From " or with ">"s and then "From " get
one more ">" (the quoting that readers undo), and some bodies hold such lines. Two runs with the
same arguments write the same bytes. Prints a JSON line with the message count and the bytes.
Python 3 standard library only.
"""

import argparse
import base64
import json
import random
import re

WORDS = ("the of and to in is that for it as was with be by on not this are or from at which "
         "have an they you were all there would we has when who will more no if out so said "
         "meeting invoice report budget schedule project customer delivery attached please "
         "regards thanks review draft contract quarter revenue forecast server backup account "
         "support ticket update release version folder archive mailbox Grüße café Straße").split()
QUOTED = re.compile(rb"^(>*From )", re.M)
POOL = 512          # distinct bodies; each message picks one and gets its own header
DAYS = "Mon Tue Wed Thu Fri Sat Sun".split()
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def body_text(rng, size):
    lines = []
    total = 0
    while total < size:
        roll = rng.random()
        if roll < 0.01:
            line = "From the desk of " + rng.choice(WORDS)
        elif roll < 0.015:
            line = ">" * rng.randint(1, 3) + "From an earlier message, " + rng.choice(WORDS)
        else:
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14)))
        lines.append(line)
        total += len(line.encode()) + 1
    return "\n".join(lines) + "\n"


def body_of(rng):
    if rng.random() < 0.02:
        blob = rng.randbytes(rng.randint(64 * 1024, 1024 * 1024))
        encoded = base64.encodebytes(blob).decode()
        text = body_text(rng, rng.randint(500, 3000))
        return ('Content-Type: multipart/mixed; boundary="b1"\n\n--b1\n'
                "Content-Type: text/plain; charset=utf-8\n\n" + text +
                "--b1\nContent-Type: application/octet-stream\n"
                "Content-Transfer-Encoding: base64\n"
                'Content-Disposition: attachment; filename="file.bin"\n\n' +
                encoded + "--b1--\n")
    return ("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" +
            body_text(rng, int(rng.triangular(2048, 40960, 8192))))


def quoted(text):
    return QUOTED.sub(rb">\1", text.encode())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out_file")
    ap.add_argument("--gib", type=float, default=20)
    ap.add_argument("--seed", type=int, default=1939)
    a = ap.parse_args()
    rng = random.Random("mbox:%d" % a.seed)
    bodies = [quoted(body_of(rng)) for _ in range(POOL)]
    limit = int(a.gib * (1 << 30))
    written = messages = 0
    with open(a.out_file, "wb", buffering=1 << 22) as out:
        while written < limit:
            messages += 1
            n = messages
            day = n % 28 + 1
            month = MONTHS[(n // 28) % 12]
            year = 2000 + (n // 336) % 25
            head = ("From sender%d@example.org %s %s %2d %02d:%02d:%02d %d\n"
                    "From: Sender %d <sender%d@example.org>\nTo: archive@example.net\n"
                    "Subject: message %d\nDate: %s, %d %s %d %02d:%02d:%02d +0000\n"
                    "Message-ID: <%d.%d@example.org>\nMIME-Version: 1.0\n" % (
                        n % 997, DAYS[n % 7], month, day, n % 24, n % 60, (n * 7) % 60, year,
                        n % 997, n % 997, n, DAYS[n % 7], day, month, year, n % 24, n % 60,
                        (n * 7) % 60, n, a.seed)).encode()
            body = bodies[(n * 7919) % POOL]
            out.write(head)
            out.write(body)
            out.write(b"\n")
            written += len(head) + len(body) + 1
    print(json.dumps({"file": a.out_file, "messages": messages, "bytes": written}))


if __name__ == "__main__":
    main()
