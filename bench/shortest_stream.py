"""The shortest stream this benchmark finds for a visible change of an
xterm-256color screen: a serializer of its own, independent of tildoc's,
given the screen before, the screen after and the terminal's state (its
colours, scroll region and cursor, as the headless xterm reports them).

It tries the forms that every terminal of this terminfo entry reads alike
and keeps the shortest: one SGR for all the changes of colour and flags, or
a reset and the rest (`ESC[m` alone for the plain style); `ESC[H`,
`ESC[rH`, `ESC[r;cH`, CR, CR LF, LF, BS, `ESC[nC`/`D`/`A`/`B`, `ESC[nG` and
`ESC[nd` for the cursor, the wrap at the right margin, rewriting a few
unchanged cells instead of moving over them; `ESC[K` for a row's blank
tail and `ESC[2J` for the whole screen, in the current background; scrolls
of any block of rows by LF at its region's bottom or `ESC M` at its top,
with the region set only when it is not already. It leaves out what
terminals fill in different colours (`ESC[nS`, `ESC[nT`, `ESC[nX`) and
repeating a character (`ESC[nb`). A greedy search, so its length is an upper
bound of the true minimum; the benchmark plays every stream it makes into
the headless xterm and checks the screen it gives.

Cells are [glyph, fg, bg, flags] as bench/screen_check.js gives them.
"""

ESC = "\x1b"
BOLD, BLINK, UNDERLINE, INVERSE = 1, 2, 4, 8
FLAG_ON = {BOLD: "1", BLINK: "5", UNDERLINE: "4", INVERSE: "7"}
FLAG_OFF = {BOLD: "22", BLINK: "25", UNDERLINE: "24", INVERSE: "27"}


def look(cell):
    """What a cell shows: a blank by its background alone."""
    glyph, fg, bg, flags = cell
    if flags & INVERSE:
        fg, bg = bg, fg
    if glyph == " " and not flags & UNDERLINE:
        return (" ", bg)
    return (glyph, fg, bg, flags & (BLINK | UNDERLINE | BOLD))


def sgr(now, target):
    """The shortest SGR from style now to style target, both (fg, bg, flags)."""
    if now == target:
        return ""

    def colour(value, base):
        return str(base + 9) if value < 0 else "%d;5;%d" % (base + 8, value)

    changes = []
    if now[0] != target[0]:
        changes.append(colour(target[0], 30))
    if now[1] != target[1]:
        changes.append(colour(target[1], 40))
    for flag in (BOLD, BLINK, UNDERLINE, INVERSE):
        if target[2] & flag and not now[2] & flag:
            changes.append(FLAG_ON[flag])
        elif now[2] & flag and not target[2] & flag:
            changes.append(FLAG_OFF[flag])
    incremental = ESC + "[" + ";".join(changes) + "m"
    fresh = []
    if target[0] >= 0:
        fresh.append(colour(target[0], 30))
    if target[1] >= 0:
        fresh.append(colour(target[1], 40))
    for flag in (BOLD, BLINK, UNDERLINE, INVERSE):
        if target[2] & flag:
            fresh.append(FLAG_ON[flag])
    reset = ESC + "[" + ";".join(["0"] + fresh) + "m" if fresh else ESC + "[m"
    return min(incremental, reset, key=len)


class Terminal:
    """The model of the terminal while a stream is built."""

    def __init__(self, cells, state, rows, columns):
        self.cells = [[tuple(cell) for cell in row] for row in cells]
        self.rows, self.columns = rows, columns
        self.style = (state["fg"], state["bg"], state["flags"])
        self.top, self.bottom = state["top"], state["bottom"]
        self.row, self.column = state["row"], state["column"]  # column == columns: wrap pending
        self.out = []

    def copy(self):
        other = Terminal.__new__(Terminal)
        other.__dict__ = dict(self.__dict__)
        other.cells = [list(row) for row in self.cells]
        other.out = list(self.out)
        return other

    def size(self):
        return sum(len(piece.encode()) for piece in self.out)

    def moves(self, row, column):
        """Every way to put the cursor at (row, column): (bytes, wraps)."""
        if (self.row, self.column) == (row, column):
            return [""]
        ways = []
        if column == 0:
            ways.append(ESC + "[H" if row == 0 else ESC + "[%dH" % (row + 1))
        else:
            ways.append(ESC + "[%d;%dH" % (row + 1, column + 1))
        pending = self.column >= self.columns
        here = min(self.column, self.columns - 1)
        if row == self.row:
            ways.append(ESC + "[G" if column == 0 else ESC + "[%dG" % (column + 1))
            if column == 0:
                ways.append("\r")
            else:
                ways.append("\r" + (ESC + "[C" if column == 1 else ESC + "[%dC" % column))
            if not pending and column > here:
                n = column - here
                ways.append(ESC + "[C" if n == 1 else ESC + "[%dC" % n)
            if not pending and column < here:
                n = here - column
                ways.append(ESC + "[D" if n == 1 else ESC + "[%dD" % n)
                if n <= 3:
                    ways.append("\b" * n)
        else:
            down = row > self.row
            # A line feed moves down without scrolling where it does not
            # leave the region's bottom row or the screen's.
            safe = down and all(r != self.bottom and r < self.rows - 1
                                for r in range(self.row, row))
            if safe and column == 0:
                ways.append("\r" + "\n" * (row - self.row))
            if column == here:
                ways.append(ESC + "[%dd" % (row + 1))
                if safe:
                    ways.append("\n" * (row - self.row))
                # The vertical moves stop at the region's edges.
                inside = self.top <= self.row <= self.bottom
                if not inside or self.top <= row <= self.bottom:
                    n = abs(row - self.row)
                    letter = "B" if down else "A"
                    ways.append(ESC + "[" + ("" if n == 1 else str(n)) + letter)
        return ways

    def move(self, row, column):
        if (self.row, self.column) == (row, column):
            return
        self.out.append(min(self.moves(row, column), key=len))
        self.row, self.column = row, column

    def wraps_to(self, row, column):
        """Whether the next character goes to (row, column) by itself."""
        return (self.column >= self.columns and column == 0 and row == self.row + 1 and
                self.row != self.bottom and self.row < self.rows - 1)

    def set_style(self, style):
        code = sgr(self.style, style)
        if code:
            self.out.append(code)
        self.style = style

    def put(self, glyph):
        if self.column >= self.columns:
            self.row, self.column = self.row + 1, 0
        self.out.append(glyph)
        self.cells[self.row][self.column] = (glyph,) + self.style
        self.column += 1

    def erase_line(self):
        self.out.append(ESC + "[K")
        for c in range(min(self.column, self.columns - 1), self.columns):
            self.cells[self.row][c] = (" ", -1, self.style[1], 0)

    def clear(self):
        self.out.append(ESC + "[2J")
        self.cells = [[(" ", -1, self.style[1], 0)] * self.columns for _ in range(self.rows)]

    def region(self, top, bottom):
        if (self.top, self.bottom) == (top, bottom):
            return
        self.out.append(ESC + "[%d;%dr" % (top + 1, bottom + 1))
        self.top, self.bottom = top, bottom
        self.row, self.column = 0, 0  # the cursor goes home

    def scroll(self, top, bottom, shift):
        """Rows top..bottom move up by shift (down when negative)."""
        self.region(top, bottom)
        blank = (" ", -1, self.style[1], 0)
        if shift > 0:
            self.move(bottom, min(self.column, self.columns - 1) if self.row == bottom else 0)
            for _ in range(shift):
                self.out.append("\n")
                del self.cells[bottom + 1 - (bottom - top + 1)]
                self.cells.insert(bottom, [blank] * self.columns)
        else:
            self.move(top, 0)
            for _ in range(-shift):
                self.out.append(ESC + "M")
                del self.cells[bottom]
                self.cells.insert(top, [blank] * self.columns)
        self.column = min(self.column, self.columns - 1)


def style_for(cell, current):
    """The style to write a cell in: a blank keeps what it can of the current one."""
    glyph, fg, bg, flags = cell
    if glyph == " " and not flags & (UNDERLINE | INVERSE):
        return (current[0], bg, current[2] & ~(UNDERLINE | INVERSE))
    return (fg, bg, flags)


def paint_row(term, target, row):
    """Makes one row look like the target's, the cheapest way the greedy finds."""
    want = target[row]
    changed = [c for c in range(term.columns) if look(term.cells[row][c]) != look(want[c])]
    if not changed:
        return
    # The row's blank tail, which one erase in its background can draw.
    tail = term.columns
    last = look(want[-1])
    if last[0] == " ":
        while tail > 0 and look(want[tail - 1]) == last:
            tail -= 1
    best = None
    for erase_from in sorted({tail, term.columns}):
        trial = term.copy()
        for c in changed:
            if c >= erase_from:
                break
            go_to(trial, row, c, want)
            trial.set_style(style_for(want[c], trial.style))
            trial.put(want[c][0])
        if erase_from < term.columns and any(c >= erase_from for c in changed):
            trial.move(row, next(c for c in changed if c >= erase_from))
            trial.set_style((trial.style[0], last[1], trial.style[2] & ~(UNDERLINE | INVERSE)))
            trial.erase_line()
        if best is None or trial.size() < best.size():
            best = trial
    term.__dict__ = best.__dict__


def go_to(term, row, column, want):
    """Moves to a cell about to be written, or rewrites the cells before it
    when that is shorter."""
    if (term.row, term.column) == (row, column) or term.wraps_to(row, column):
        return
    if term.row == row and term.column < column:
        rewrite = ""
        style = term.style
        for c in range(term.column, column):
            cell = want[c]
            if style_for(cell, style) != style:
                rewrite = None
                break
            rewrite += cell[0]
        if rewrite is not None and len(rewrite.encode()) <= len(min(term.moves(row, column),
                                                                      key=len)):
            for c in range(term.column, column):
                term.put(want[c][0])
            return
    term.move(row, column)


def rows_alike(a, b):
    return all(look(x) == look(y) for x, y in zip(a, b))


def scroll_choices(term, target):
    """Blocks of rows that the target shows moved by whole lines."""
    choices = [None]
    rows = term.rows
    for shift in range(-(rows - 1), rows):
        if shift == 0:
            continue
        row = max(0, -shift)
        end = min(rows, rows - shift)
        while row < end:
            if not rows_alike(target[row], term.cells[row + shift]):
                row += 1
                continue
            first = row
            while row < end and rows_alike(target[row], term.cells[row + shift]):
                row += 1
            if row - first >= 2:
                top = first if shift > 0 else first + shift
                bottom = row - 1 + shift if shift > 0 else row - 1
                choices.append((top, bottom, shift))
    # The blocks that keep the most rows.
    choices[1:] = sorted(choices[1:], key=lambda c: -(c[1] - c[0] + 1 - abs(c[2])))[:4]
    return choices


def finish(term, cursor, hidden_before, hidden_after):
    if not hidden_after:
        term.move(cursor[0], cursor[1])
    if hidden_after != hidden_before:
        term.out.append(ESC + ("[?25l" if hidden_after else "[?25h"))


def shortest(before, after):
    """The shortest stream found from screen before to screen after (both as
    screen_check.js gives them); returns the bytes."""
    rows, columns = len(before["cells"]), len(before["cells"][0])
    target = [[tuple(cell) for cell in row] for row in after["cells"]]
    start = Terminal(before["cells"], before["state"], rows, columns)
    best = None
    blanks = {}
    for row in target:
        for cell in row:
            if look(cell)[0] == " ":
                blanks[look(cell)[1]] = blanks.get(look(cell)[1], 0) + 1
    starts = []
    for choice in scroll_choices(start, target):
        term = start.copy()
        if choice:
            top, bottom, shift = choice
            # The lines a scroll brings in take the present background.
            term.scroll(top, bottom, shift)
        starts.append(term)
    for background in sorted(blanks, key=lambda b: -blanks[b])[:2]:
        term = start.copy()
        term.set_style((term.style[0], background, term.style[2] & ~(UNDERLINE | INVERSE)))
        term.clear()
        starts.append(term)
    for term in starts:
        for order in orders(term, target):
            trial = term.copy()
            for row in order:
                paint_row(trial, target, row)
            finish(trial, after["cursor"], before["cursor_hidden"], after["cursor_hidden"])
            if best is None or trial.size() < best.size():
                best = trial
    return "".join(best.out).encode()


def orders(term, target):
    """Row orders to try: top to bottom, and the rows that start changing in
    the present style first."""
    rows = range(term.rows)
    yield list(rows)
    first, later = [], []
    for row in rows:
        cells = [c for c in range(term.columns) if look(term.cells[row][c]) != look(target[row][c])]
        if cells and style_for(target[row][cells[0]], term.style) == term.style:
            first.append(row)
        else:
            later.append(row)
    yield first + later
    yield list(reversed(rows))
