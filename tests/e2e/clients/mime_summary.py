#!/usr/bin/env python3
"""What a reader sees in each mail file, as Python's email package parses it, written as JSON.

usage: mime_summary.py OUT.json FILE...
OUT.json holds a list with one object per FILE: subject, from, to, cc, date (decoded header text,
"" when absent) and parts, the leaf parts in order. A part has type, filename, content_id, text
(text/* parts: decoded, LF line ends, trailing line ends dropped), data (other parts: the decoded
bytes in base64) and, for an attached message, message: the same object for it.
"""
import base64
import email
import email.policy
import json
import sys


def header(message, name):
    value = message[name]
    return "" if value is None else str(value)


def leaf(part):
    summary = {
        "type": part.get_content_type(),
        "filename": part.get_filename() or "",
        "content_id": header(part, "Content-ID"),
    }
    if part.get_content_type() == "message/rfc822":
        summary["message"] = reading(part.get_content())
    elif part.get_content_maintype() == "text":
        summary["text"] = part.get_content().replace("\r\n", "\n").rstrip("\n")
    else:
        summary["data"] = base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii")
    return summary


def leaves(part):
    if part.is_multipart() and part.get_content_type() != "message/rfc822":
        for child in part.iter_parts():
            yield from leaves(child)
    else:
        yield leaf(part)


def reading(message):
    summary = {name: header(message, name) for name in ("subject", "from", "to", "cc", "date")}
    summary["parts"] = list(leaves(message))
    return summary


def main():
    readings = []
    for path in sys.argv[2:]:
        with open(path, "rb") as mail:
            message = email.message_from_binary_file(mail, policy=email.policy.default)
            readings.append(reading(message))
    with open(sys.argv[1], "w", encoding="ascii") as out:
        json.dump(readings, out)


if __name__ == "__main__":
    main()
