#!/usr/bin/env python3
"""What tildoc view costs a terminal, next to less.

Drives `tildoc view` and `less` on the same 50 KB document through an 80x25
pseudo-terminal (TERM=xterm-256color) and reports, for Down, PgDn, End and one
auto-scroll step, the bytes each writes to the terminal and the time from the
key to the last byte; then the CPU time the viewer uses in 10 seconds of
waiting for a key and of auto-scrolling at the slowest and the fastest period (and paused).

    bench/terminal_bench.py [--tildoc build/tildoc] [--seconds 10]

Run by hand; it is no test. The goal: for every key, no more bytes than less
writes for the same move.
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
QUIET = 0.4  # seconds without output that end a key's answer

# The keys as an xterm sends them with the cursor keys in application mode,
# which both programs ask for.
DOWN = b"\x1bOB"
PAGE_DOWN = b"\x1b[6~"
END = b"\x1bOF"
CTRL_S = b"\x13"
INS = b"\x1b[2~"
DEL = b"\x1b[3~"


def make_document(path):
    """About 50 KB of plain text: numbered lines of prose, no markup."""
    words = ("the viewer shows each line of the document as it was written "
             "with its colours and marks and nothing more").split()
    lines = []
    size = 0
    number = 1
    while size < 50 * 1024:
        text = "%5d  " % number + " ".join(words[(number + i) % len(words)] for i in range(9))
        lines.append(text[:72])
        size += len(lines[-1]) + 2
        number += 1
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return len(lines)


class Session:
    """A program on its own pseudo-terminal of 80x25."""

    def __init__(self, argv, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           LESSHISTFILE="-", LESS="", LINES=str(ROWS), COLUMNS=str(COLUMNS))

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                        env=environment, start_new_session=True,
                                        preexec_fn=take_terminal)
        os.close(slave)

    def read(self, quiet=QUIET, limit=10.0):
        """Everything written until the program has been quiet for a while:
        the bytes and the time of the last one."""
        data = bytearray()
        start = time.monotonic()
        last = start
        while True:
            now = time.monotonic()
            if now - start > limit:
                break
            wait = quiet - (now - last)
            if wait <= 0:
                break
            ready, _, _ = select.select([self.master], [], [], wait)
            if not ready:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            last = time.monotonic()
        return bytes(data), last

    def key(self, keys):
        """Sends a key; returns the bytes written in answer and the time to the last."""
        self.read(quiet=0.05)  # anything still on its way belongs to the last key
        sent = time.monotonic()
        os.write(self.master, keys)
        data, last = self.read()
        return data, (last - sent if data else 0.0)

    def drain_for(self, seconds):
        """Reads for a while; returns (arrival time, bytes) of every read."""
        chunks = []
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    break
                chunks.append((time.monotonic(), chunk))
        return chunks

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self.master)


def bursts(chunks, gap=0.1):
    """Groups reads into bursts separated by quiet gaps: one a scroll step."""
    groups = []
    last = None
    for arrival, chunk in chunks:
        if last is None or arrival - last > gap:
            groups.append(bytearray())
        groups[-1] += chunk
        last = arrival
    return [bytes(group) for group in groups]


def measure_keys(argv, cwd):
    session = Session(argv, cwd)
    first, _ = session.read(quiet=1.0)
    results = {"first page": (len(first), 0.0)}
    for name, keys in (("Down", DOWN), ("PgDn", PAGE_DOWN), ("End", END)):
        data, seconds = session.key(keys)
        results[name] = (len(data), seconds)
    session.close()
    return results


def measure_autoscroll_step(argv, cwd):
    """The bytes of one auto-scroll step: the median of the steps in 4 s at
    the starting period of 8 ticks."""
    session = Session(argv, cwd)
    session.read(quiet=1.0)
    os.write(session.master, CTRL_S)
    steps = bursts(session.drain_for(4.0))
    session.close()
    sizes = [len(step) for step in steps]
    return (int(statistics.median(sizes)) if sizes else 0), len(sizes)


def measure_cpu(argv, cwd, keys, seconds):
    session = Session(argv, cwd)
    session.read(quiet=1.0)
    if keys:
        os.write(session.master, keys)
        session.read(quiet=0.2, limit=2.0)
    before = session.cpu_seconds()
    session.drain_for(seconds)
    used = session.cpu_seconds() - before
    session.close()
    return used


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--tildoc", default=os.path.join(here, "..", "build", "tildoc"))
    parser.add_argument("--less", default="less")
    parser.add_argument("--seconds", type=float, default=10.0)
    options = parser.parse_args()
    tildoc = os.path.abspath(options.tildoc)

    with tempfile.TemporaryDirectory() as work:
        document = os.path.join(work, "bench.txt")
        line_count = make_document(document)
        size = os.path.getsize(document)
        viewer = [tildoc, "view", document]
        pager = [options.less, document]

        print("Document: %d lines, %d bytes; terminal 80x25, TERM=xterm-256color\n" % (line_count, size))
        ours = measure_keys(viewer, work)
        theirs = measure_keys(pager, work)
        step, step_count = measure_autoscroll_step(viewer, work)

        print("| key | tildoc view bytes | less bytes | tildoc view ms | less ms | bytes goal |")
        print("|---|---:|---:|---:|---:|---|")
        met = True
        for name in ("Down", "PgDn", "End"):
            our_bytes, our_time = ours[name]
            their_bytes, their_time = theirs[name]
            ok = our_bytes <= their_bytes
            met = met and ok
            print("| %s | %d | %d | %.1f | %.1f | %s |" % (name, our_bytes, their_bytes, our_time * 1000,
                                                          their_time * 1000, "met" if ok else "MISSED"))
        ok = step <= theirs["Down"][0]
        met = met and ok
        print("| auto-scroll step (median of %d) | %d | %d (Down) | - | - | %s |"
              % (step_count, step, theirs["Down"][0], "met" if ok else "MISSED"))
        print("| first page | %d | %d | - | - | - |" % (ours["first page"][0], theirs["first page"][0]))

        seconds = options.seconds
        print("\nCPU time in %g s:\n" % seconds)
        print("| state | tildoc view | less |")
        print("|---|---:|---:|")
        waiting = measure_cpu(viewer, work, b"", seconds)
        less_waiting = measure_cpu(pager, work, b"", seconds)
        print("| waiting for a key | %.2f s | %.2f s |" % (waiting, less_waiting))
        slowest = measure_cpu(viewer, work, CTRL_S + DEL * 5, seconds)
        print("| auto-scroll, 256 ticks a line | %.2f s | - |" % slowest)
        fastest = measure_cpu(viewer, work, CTRL_S + INS * 3, seconds)
        print("| auto-scroll, 1 tick a line | %.2f s | - |" % fastest)
        paused = measure_cpu(viewer, work, CTRL_S + b" ", seconds)
        print("| auto-scroll paused (Space) | %.2f s | - |" % paused)
        print("\nBytes goal %s." % ("met for every key" if met else "MISSED for some key"))
        return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
