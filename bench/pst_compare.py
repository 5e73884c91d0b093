#!/usr/bin/env python3
"""Outlook data files: the check of `mailferry serve` and a POP3 download of every message against
`readpst -M` writing the same files' messages, in the same run, as messages per second and their
ratio (goal: 3x or more), with the bridge's peak memory.
usage: pst_compare.py MAILFERRY SAMPLE.pst [COPIES]   (COPIES: 200 unless given)"""

import os
import poplib
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PASSWORD = "bench-Pass-1"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def peak_kib(pid):
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def main():
    program, sample = sys.argv[1], Path(sys.argv[2])
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = Path(scratch_name)
        folder = scratch / "archives"
        folder.mkdir()
        for i in range(copies):
            shutil.copy(sample, folder / ("copy%04d.pst" % i))
        size = sample.stat().st_size * copies

        written = scratch / "readpst"
        started = time.monotonic()
        for i in range(copies):
            out = written / str(i)
            out.mkdir(parents=True)
            subprocess.run(["readpst", "-M", "-q", "-o", str(out), str(folder / ("copy%04d.pst" % i))],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        readpst_seconds = time.monotonic() - started
        readpst_messages = sum(1 for p in written.rglob("*") if p.is_file())

        password = scratch / "password"
        password.write_text(PASSWORD + "\n")
        password.chmod(0o600)
        port = free_port()
        started = time.monotonic()
        bridge = subprocess.Popen([program, "serve", str(folder), "--type", "pst", "--port", str(port),
                                   "--password-file", str(password), "--keep-running"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for line in bridge.stdout:
            if b"MAILFERRY STARTED" in line:
                break
        check_seconds = time.monotonic() - started
        started = time.monotonic()
        client = poplib.POP3("127.0.0.1", port, timeout=600)
        client.user("mailferry")
        client.pass_(PASSWORD)
        count, _ = client.stat()
        for number in range(1, count + 1):
            client.retr(number)
        client.quit()
        download_seconds = time.monotonic() - started
        peak = peak_kib(bridge.pid)
        bridge.terminate()
        bridge.wait(timeout=60)

    print("%d copies of %s (%.1f MB, %d items by the bridge, %d files by readpst)"
          % (copies, sample.name, size / 1e6, count, readpst_messages))
    readpst_rate = readpst_messages / readpst_seconds
    for what, seconds in (("check", check_seconds), ("POP3 download", download_seconds)):
        rate = count / seconds
        print("%-14s %8.0f messages/s   readpst -M %8.0f messages/s   ratio %.2f (goal >= 3)"
              % (what, rate, readpst_rate, rate / readpst_rate))
    print("bridge peak memory %.1f MiB for %.1f MB of data files" % (peak / 1024, size / 1e6))


if __name__ == "__main__":
    main()
