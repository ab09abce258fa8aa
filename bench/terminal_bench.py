#!/usr/bin/env python3
"""What tildoc view costs a terminal, next to less.

Drives `tildoc view`, `less -M -S` (which cuts long lines, as tildoc does)
and `less -M` on the same generated document of varied prose (fixed seed)
through an 80x25 pseudo-terminal (TERM=xterm-256color), and counts the bytes
each writes for the first screen and for Down, Up, PgDn, PgUp, End, Home and
one auto-scroll step. Every byte tildoc wrote is played into a headless xterm
(the npm package @xterm/headless, installed into a cache folder on the first
run) and the screen it gives must be the one the viewer meant: the screen of
`tildoc run` with the same keys, cell by cell, in its colours. Then the CPU
time the viewer uses in a few seconds of waiting, auto-scrolling and pausing.

    bench/terminal_bench.py [--tildoc build/tildoc] [--seconds 10]
                            [--compare OTHER_TILDOC] [--document TEXT]

With --compare, the same table for another tildoc binary too (an older
build, for before-and-after figures from one run). With --document, a text
of one's own instead of the generated one (a licence text in
/usr/share/common-licenses, a man page formatted as text).

Run by hand; it is no test.
"""

import argparse
import base64
import fcntl
import json
import os
import random
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

import shortest_stream

ROWS, COLUMNS = 25, 80
QUIET = 0.4  # seconds without output that end a key's answer
SEED = 13
XTERM_PACKAGE = "@xterm/headless@6.0.0"

# The keys as an xterm sends them with the cursor keys in application mode,
# which both programs ask for.
KEYS = [
    ("Down", b"\x1bOB", "Down"),
    ("Up", b"\x1bOA", "Up"),
    ("PgDn", b"\x1b[6~", "PgDn"),
    ("PgUp", b"\x1b[5~", "PgUp"),
    ("End", b"\x1bOF", "End"),
    ("Home", b"\x1bOH", "Home"),
]
CTRL_S = b"\x13"
SPACE = b" "
INS = b"\x1b[2~"
DEL = b"\x1b[3~"

# The 256-colour entries tildoc gives the 16 PC colours.
PALETTE = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]

WORDS = """a an the of to in on at by for with from into over under after before
between through during without within along across behind beyond about above
reader writer document page line screen window column colour key mark search
text file program printer terminal keyboard cursor memory segment table title
footer header command menu slide show scroll step period tick clock shell
quiet bright narrow ancient careful simple patient curious generous gentle
is was are were be been has had have will would can could may might shall
moves shows writes reads finds keeps leaves takes gives turns holds brings
sometimes always never often rarely quickly slowly gladly plainly nearly
extraordinary incomprehensible notwithstanding responsibilities
characteristically straightforward documentation implementation""".split()


def make_document(path, seed=SEED, line_count=800):
    """Paragraphs of prose with lines of every length, some longer than the
    screen is wide, blank lines between paragraphs, a few indented lists."""
    rng = random.Random(seed)
    lines = []
    while len(lines) < line_count:
        kind = rng.random()
        if kind < 0.15:
            for _ in range(rng.randint(2, 6)):
                words = [rng.choice(WORDS) for _ in range(rng.randint(2, 9))]
                lines.append("    - " + " ".join(words))
        else:
            width = rng.choice([60, 72, 76, 78, 96, 120])
            for _ in range(rng.randint(2, 12)):
                line = ""
                while len(line) < width - 12:
                    word = rng.choice(WORDS)
                    if rng.random() < 0.08:
                        word = word.capitalize() + rng.choice([",", ".", ";", ":"])
                    line += (" " if line else "") + word
                lines.append(line)
            lines[-1] = lines[-1] + "."
        lines.append("")
    lines = lines[:line_count]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return len(lines)


class Session:
    """A program on its own pseudo-terminal of 80x25; keeps every byte."""

    def __init__(self, argv, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           LESSHISTFILE="-", LESS="", LINES=str(ROWS), COLUMNS=str(COLUMNS))

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.started = time.monotonic()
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
        """Sends a key; returns the bytes written in answer."""
        os.write(self.master, keys)
        data, _ = self.read()
        return data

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

    def wakeups(self):
        """Voluntary and involuntary context switches so far."""
        counts = {}
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                name, _, value = line.partition(":")
                if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                    counts[name] = int(value)
        return sum(counts.values())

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
    """The bytes of the first screen and of every key, in order."""
    session = Session(argv, cwd)
    first, _ = session.read(quiet=1.0)
    steps = [("first screen", first)]
    for name, keys, _ in KEYS:
        steps.append((name, session.key(keys)))
    session.close()
    return steps


def measure_autoscroll(argv, cwd, seconds=3.0):
    """The bytes before Ctrl-S, the steps of an auto-scroll run at the
    starting period of 8 ticks, and what Space (pause) writes after them."""
    session = Session(argv, cwd)
    first, _ = session.read(quiet=1.0)
    os.write(session.master, CTRL_S)
    steps = bursts(session.drain_for(seconds))
    os.write(session.master, SPACE)
    paused, _ = session.read(quiet=0.6)
    session.close()
    return first, steps, paused


def install_xterm(cache):
    """The headless xterm, installed once into the cache folder."""
    modules = os.path.join(cache, "node_modules")
    if os.path.isdir(os.path.join(modules, "@xterm", "headless")):
        return modules
    os.makedirs(cache, exist_ok=True)
    result = subprocess.run(["npm", "install", "--prefix", cache, "--no-audit", "--no-fund",
                             "--loglevel=error", XTERM_PACKAGE], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("terminal_bench: cannot install %s into %s: %s" %
                 (XTERM_PACKAGE, cache, result.stderr.strip().splitlines()[-1:]))
    return modules


def play(modules, sessions):
    """The screens a headless xterm shows after each step of each session."""
    here = os.path.dirname(os.path.abspath(__file__))
    request = {"rows": ROWS, "columns": COLUMNS, "sessions": [
        {"name": name, "steps": [base64.b64encode(step).decode() for step in steps]}
        for name, steps in sessions]}
    result = subprocess.run(["node", os.path.join(here, "screen_check.js"), modules],
                            input=json.dumps(request), capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("terminal_bench: " + result.stderr.strip())
    return {session["name"]: session["screens"] for session in json.loads(result.stdout)["sessions"]}


def meant_screen(tildoc, document, keys):
    """The screen the viewer means after a key script: `tildoc run`'s."""
    result = subprocess.run([tildoc, "run", document, "--keys", keys, "--attrs", "--cursor"],
                            capture_output=True, text=True, check=True)
    lines = result.stdout.split("\n")
    text = lines[:ROWS]
    attributes = [line for line in lines[ROWS:] if len(line) == 2 * COLUMNS][:ROWS]
    cursor_line = [line for line in lines if line.lower().startswith("cursor")]
    return text, attributes, cursor_line


def compare(shown, meant):
    """Differences between the emulator's screen and the meant one: where a
    glyph or what a cell looks like differs (a blank by its background)."""
    text, attributes, _ = meant
    problems = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            glyph, foreground, background, flags = shown["cells"][row][column]
            attribute = int(attributes[row][2 * column:2 * column + 2], 16)
            want_fg = PALETTE[attribute & 0x0F]
            want_bg = PALETTE[(attribute >> 4) & 0x07]
            want_glyph = text[row][column] if want_fg != want_bg else " "
            if flags & 8:
                foreground, background = background, foreground
            if glyph != want_glyph:
                problems.append("row %d column %d shows %r, not %r" % (row, column, glyph, want_glyph))
            elif background != want_bg:
                problems.append("row %d column %d has background %d, not %d" %
                                (row, column, background, want_bg))
            elif glyph != " " and (foreground != want_fg or bool(flags & 2) != bool(attribute & 0x80)):
                problems.append("row %d column %d has colour %d, not %d" %
                                (row, column, foreground, want_fg))
            if len(problems) > 3:
                return problems
    return problems


def check_tildoc(tildoc, document, modules, key_steps, autoscroll):
    """Plays tildoc's bytes and compares every screen with the meant one."""
    first, steps, paused = autoscroll
    screens = play(modules, [("keys", [step for _, step in key_steps]),
                             ("autoscroll", [first] + steps + [paused])])
    failures = []
    script = []
    for index, (name, _) in enumerate(key_steps):
        if index > 0:
            script.append(KEYS[index - 1][2])
        problems = compare(screens["keys"][index], meant_screen(tildoc, document, " ".join(script)))
        if problems:
            failures.append("%s: %s" % (name, "; ".join(problems)))
    # The paused auto-scroll run: some steps of 8 ticks each; find the run
    # of the same length that gives the same screen.
    final = screens["autoscroll"][-1]
    matched = False
    for ticks in range(max(1, 8 * len(steps) - 12), 8 * len(steps) + 20):
        if not compare(final, meant_screen(tildoc, document, "Ctrl-S wait:%d Space" % ticks)):
            matched = True
            break
    if not matched:
        failures.append("auto-scroll: the paused screen matches no run of %d steps" % len(steps))
    return failures


def alike(shown, wanted):
    """Whether two emulator screens look the same, cell by cell."""
    return all(shortest_stream.look(a) == shortest_stream.look(b)
               for row_a, row_b in zip(shown["cells"], wanted["cells"])
               for a, b in zip(row_a, row_b))


def shortest_streams(tildoc, document, modules, key_steps, autoscroll):
    """The shortest stream found for each of tildoc's visible changes, from the
    terminal as tildoc's own bytes left it; each is played into the headless
    xterm after those bytes and must give the screen tildoc meant. Returns
    {step name: bytes} and the failures."""
    first, steps, _ = autoscroll
    sizes = [len(step) for step in steps]
    median = sorted(range(len(steps)), key=lambda i: sizes[i])[len(steps) // 2] if steps else None
    screens = play(modules, [("keys", [b""] + [step for _, step in key_steps]),
                             ("autoscroll", [b"", first] + steps)])
    found = {}
    failures = []
    checks = []
    for index, (name, _) in enumerate(key_steps):
        stream = shortest_stream.shortest(screens["keys"][index], screens["keys"][index + 1])
        found[name] = stream
        before = b"".join(step for _, step in key_steps[:index])
        checks.append((name, [before, stream], screens["keys"][index + 1]))
    if median is not None:
        stream = shortest_stream.shortest(screens["autoscroll"][median + 1],
                                          screens["autoscroll"][median + 2])
        found["one auto-scroll step"] = stream
        before = first + b"".join(steps[:median])
        checks.append(("one auto-scroll step", [before, stream],
                       screens["autoscroll"][median + 2]))
    played = play(modules, [(name, pieces) for name, pieces, _ in checks])
    script = []
    for index, (name, _, wanted) in enumerate(checks):
        shown = played[name][-1]
        if name in dict(key_steps):
            if index > 0:
                script.append(KEYS[index - 1][2])
            problems = compare(shown, meant_screen(tildoc, document, " ".join(script)))
        else:
            problems = [] if alike(shown, wanted) else ["the screen is not tildoc's"]
        if problems:
            failures.append("shortest stream for %s: %s" % (name, "; ".join(problems)))
    return found, failures


def measure_cpu(argv, cwd, keys, seconds):
    session = Session(argv, cwd)
    session.read(quiet=1.0)
    if keys:
        os.write(session.master, keys)
        session.read(quiet=0.2, limit=2.0)
    before, woken = session.cpu_seconds(), session.wakeups()
    session.drain_for(seconds)
    used, woken = session.cpu_seconds() - before, session.wakeups() - woken
    session.close()
    return used, woken / seconds


def first_screen_seconds(argv, cwd):
    """From the start of the program to the last byte of its first screen."""
    session = Session(argv, cwd)
    data, last = session.read(quiet=0.3)
    session.close()
    return last - session.started if data else float("nan")


def peak_memory_kb(argv, cwd):
    """The resident set's peak (VmHWM) once the first screen is out."""
    session = Session(argv, cwd)
    session.read(quiet=0.3)
    with open("/proc/%d/status" % session.process.pid) as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    session.close()
    return peak


def measure_startup(programs, cwd, runs):
    """Median time to the first screen of each program, the runs interleaved
    so that the machine's load falls on all of them alike."""
    times = {label: [] for label, _ in programs}
    for _ in range(runs):
        for label, argv in programs:
            times[label].append(first_screen_seconds(argv, cwd))
    return {label: statistics.median(values) for label, values in times.items()}


def key_table(label_and_steps, steps_autoscroll):
    rows = {}
    for label, steps in label_and_steps:
        for name, data in steps:
            rows.setdefault(name, {})[label] = len(data)
    for label, step in steps_autoscroll:
        rows.setdefault("one auto-scroll step", {})[label] = step
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--tildoc", default=os.path.join(here, "..", "build", "tildoc"))
    parser.add_argument("--compare", help="another tildoc binary, measured in the same run")
    parser.add_argument("--less", default="less")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--document", help="a text to page instead of the generated one")
    parser.add_argument("--runs", type=int, default=21, help="paired runs for the start-up time")
    parser.add_argument("--cache", default=os.path.join(
        os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "tildoc-bench"))
    options = parser.parse_args()
    tildoc = os.path.abspath(options.tildoc)
    modules = install_xterm(options.cache)

    with tempfile.TemporaryDirectory() as work:
        document = os.path.join(work, "bench.txt")
        if options.document:
            shutil.copyfile(options.document, document)
            with open(document, "rb") as text:
                line_count = text.read().count(b"\n")
            described = os.path.basename(options.document)
        else:
            line_count = make_document(document)
            described = "varied prose (seed %d)" % SEED
        size = os.path.getsize(document)
        print("Document: %d lines, %d bytes of %s; terminal 80x25, TERM=xterm-256color\n"
              % (line_count, size, described))

        programs = [("tildoc view", tildoc)]
        if options.compare:
            programs.append(("before", os.path.abspath(options.compare)))
        columns = []
        autoscroll_steps = []
        failed = False
        for label, binary in programs:
            steps = measure_keys([binary, "view", document], work)
            autoscroll = measure_autoscroll([binary, "view", document], work)
            failures = check_tildoc(binary, document, modules, steps, autoscroll)
            for failure in failures:
                print("SCREEN CHECK FAILED (%s) %s" % (label, failure))
            failed = failed or bool(failures)
            sizes = [len(step) for step in autoscroll[1]]
            autoscroll_steps.append((label, int(statistics.median(sizes)) if sizes else 0))
            columns.append((label, steps))
            if label == "tildoc view":
                measure_autoscroll_for_shortest = autoscroll
        less_cut = measure_keys([options.less, "-M", "-S", document], work)
        less_wrap = measure_keys([options.less, "-M", document], work)
        columns += [("less -M -S", less_cut), ("less -M", less_wrap)]
        less_down = dict(less_cut)["Down"]
        autoscroll_steps.append(("less -M -S", len(less_down)))

        shortest, failures = shortest_streams(tildoc, document, modules, columns[0][1],
                                              measure_autoscroll_for_shortest)
        for failure in failures:
            print("SCREEN CHECK FAILED %s" % failure)
        failed = failed or bool(failures)

        labels = [label for label, _ in columns]
        table = key_table(columns, autoscroll_steps)
        print("| bytes | " + " | ".join(labels) + " | shortest found | goal |")
        print("|---|" + "---:|" * (len(labels) + 1) + "---|")
        met = True
        for name in ["Down", "Up", "PgDn", "PgUp", "End", "Home", "one auto-scroll step",
                     "first screen"]:
            row = table[name]
            least = len(shortest[name]) if name in shortest else None
            ok = row["tildoc view"] <= row["less -M -S"] and (
                least is None or row["tildoc view"] <= 1.1 * least)
            met = met and ok
            cells = ["%d" % row[label] if label in row else "-" for label in labels]
            cells.append("%d" % least if least is not None else "-")
            print("| %s | %s | %s |" % (name, " | ".join(cells), "met" if ok else "MISSED"))
        print("\n(one auto-scroll step: the median of the steps in 3 s at 8 ticks a line; "
              "less's is its Down. Shortest found: bench/shortest_stream.py's stream for "
              "tildoc's change, from the terminal as tildoc left it; goal: no more than "
              "less -M -S and within 10% of the shortest found)")
        print("Screen check: %s." % ("every screen tildoc's bytes and the shortest streams "
                                     "give is the one tildoc meant" if not failed else "FAILED"))

        startup_programs = [(label, [binary, "view", document]) for label, binary in programs]
        startup_programs += [("less -M", [options.less, "-M", document])]
        startup = measure_startup(startup_programs, work, options.runs)
        print("\nFirst screen, time from the start (median of %d paired runs):\n" % options.runs)
        print("| " + " | ".join(label for label, _ in startup_programs) + " |")
        print("|" + "---:|" * len(startup_programs))
        print("| " + " | ".join("%.1f ms" % (startup[label] * 1000) for label, _ in startup_programs)
              + " |")

        peaks = {label: min(peak_memory_kb(argv, work) for _ in range(3))
                 for label, argv in startup_programs}
        print("\nPeak memory (VmHWM) at the first screen, the least of 3 runs:\n")
        print("| " + " | ".join(label for label, _ in startup_programs) + " |")
        print("|" + "---:|" * len(startup_programs))
        print("| " + " | ".join("%d KB" % peaks[label] for label, _ in startup_programs) + " |")

        seconds = options.seconds
        print("\nCPU time and wake-ups (context switches a second) in %g s:\n" % seconds)
        print("| state | " + " | ".join(label for label, _ in programs) + " |")
        print("|---|" + "---:|" * len(programs))
        states = [("waiting for a key", b""),
                  ("auto-scroll, 256 ticks a line", CTRL_S + DEL * 5),
                  ("auto-scroll, 1 tick a line", CTRL_S + INS * 3),
                  ("auto-scroll paused (Space)", CTRL_S + SPACE)]
        for name, keys in states:
            cells = []
            for _, binary in programs:
                used, woken = measure_cpu([binary, "view", document], work, keys, seconds)
                cells.append("%.2f s, %.0f/s" % (used, woken))
            print("| %s | %s |" % (name, " | ".join(cells)))
        print("\nBytes goal %s." % ("met for every move" if met else "MISSED for some move"))
        return 0 if met and not failed else 1


if __name__ == "__main__":
    sys.exit(main())
