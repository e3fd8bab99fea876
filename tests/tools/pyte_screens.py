#!/usr/bin/python3
"""The program's screens as pyte, a terminal emulator apart from tmux, sees them.

  pyte_screens.py run STEPS OUT_DIR PROGRAM [ARG...]
      runs PROGRAM on a pseudo-terminal of 80x25 whose output goes into a
      pyte screen, follows STEPS, and writes each screen a step names to
      OUT_DIR/NAME; fails when pyte cannot take a byte the program writes,
      and waits for the program to end after the last step.
  pyte_screens.py render CAPTURE OUT
      writes the screen of a tmux capture (capture-pane -p -e -N) to OUT in
      the same form, so that the two can be compared cell by cell.
  pyte_screens.py compare A B
      names each cell that differs between two screens written so, and
      fails if there is one.

STEPS holds one step a line, as the tmux side of the test runs them:
  keys KEY...          tmux key names: Escape, Enter, Up, Down, F10, M-f, or a
                       single character; 0xHH is the one byte HH
  type TEXT            TEXT as typed
  wait ROW COL TEXT    until TEXT shows at column COL of row ROW (1-based)
  gone ROW COL TEXT    until it no longer shows there
  shot NAME            the screen, to OUT_DIR/NAME
  cursor COL ROW NAME  until the cursor stands at COL,ROW; NAME says which
                       screen that is when it does not
  sh COMMAND           COMMAND run by sh, in this tool's folder and
                       environment, which the program was started with
  resize COLS ROWS     the terminal resized, as a window is

A screen is written as its 25 rows of text, then 25 rows of colours, a cell
each as three characters: the foreground (0 to f, "-" for the terminal's
own), the background (0 to 7, "-") and "*" for blinking text or ".".
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pyte

COLUMNS, ROWS = 80, 25
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "60"))

KEYS = {
    "Escape": b"\x1b",
    "Enter": b"\r",
    "Up": b"\x1b[A",
    "Down": b"\x1b[B",
    "Right": b"\x1b[C",
    "Left": b"\x1b[D",
    "Tab": b"\t",
    "F10": b"\x1b[21~",
}

# pyte's colour names in the order of the ANSI numbers.
NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# The console's colour number of each ANSI one (blue is 1 there, red 4).
CONSOLE = [0, 4, 2, 6, 1, 5, 3, 7]


class Screen(pyte.Screen):
    """pyte's screen, with the colours of each cell kept whole.

    pyte 0.8 takes a bright colour (90 to 97) for bold, which a plain one
    (30 to 37) does not undo, and keeps no blinking; so here the colour
    codes the program and tmux write are followed as terminals do, and each
    cell's foreground is kept as "NAME|BRIGHT|BLINK". Everything else, the
    cursor, the characters, erasing, modes, is pyte's own.
    """

    def __init__(self, columns, rows):
        self.colours = ("default", False, False, False, "default")
        super().__init__(columns, rows)

    def select_graphic_rendition(self, *attrs, **kwargs):
        fg, bold, bright, blink, bg = self.colours
        for attr in attrs or (0,):
            if attr == 0:
                fg, bold, bright, blink, bg = "default", False, False, False, "default"
            elif attr == 1:
                bold = True
            elif attr == 22:
                bold = False
            elif attr == 5:
                blink = True
            elif attr == 25:
                blink = False
            elif 30 <= attr <= 37:
                fg, bright = NAMES[attr - 30], False
            elif 90 <= attr <= 97:
                fg, bright = NAMES[attr - 90], True
            elif attr == 39:
                fg, bright = "default", False
            elif 40 <= attr <= 47:
                bg = NAMES[attr - 40]
            elif attr == 49:
                bg = "default"
            else:
                super().select_graphic_rendition(attr)
        self.colours = (fg, bold, bright, blink, bg)
        label = "%s|%d|%d" % (fg, bold or bright, blink)
        self.cursor.attrs = self.cursor.attrs._replace(fg=label, bg=bg)


def key_bytes(key):
    if key in KEYS:
        return KEYS[key]
    if key.startswith("M-"):
        return b"\x1b" + key[2:].encode()
    if key.startswith("0x") and len(key) == 4:
        return bytes([int(key, 16)])
    return key.encode()


def colour(name):
    return "-" if name == "default" else "%x" % CONSOLE[NAMES.index(name)]


def cell_colours(cell):
    fg, bright, blink = (cell.fg.split("|") + ["0", "0"])[:3]
    front = colour(fg)
    if front != "-" and bright == "1":
        front = "%x" % (int(front, 16) + 8)
    return front + colour(cell.bg) + ("*" if blink == "1" else ".")


def dump(screen):
    text = [screen.display[row] for row in range(ROWS)]
    colours = ["".join(cell_colours(screen.buffer[row][column]) for column in range(COLUMNS))
               for row in range(ROWS)]
    return "\n".join(text + colours) + "\n"


def shows(screen, row, column, text):
    line = screen.display[row - 1]
    return line[column - 1:column - 1 + len(text)] == text


class Terminal:
    def __init__(self, argv):
        self.screen = Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.execvp(argv[0], argv)
        self.ended = False

    def pump(self, seconds):
        """Feeds what the program writes within SECONDS to the screen."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.ended = True
            time.sleep(seconds)
            return
        self.stream.feed(data)

    def resize(self, columns, rows):
        """Resizes the screen and the pseudo-terminal, which tells the program."""
        self.screen.resize(rows, columns)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def until(self, what, test):
        """Pumps until TEST holds; WHAT (text, or a function giving it) is the failure."""
        deadline = time.monotonic() + TIMEOUT
        while not test():
            if time.monotonic() > deadline:
                what = what() if callable(what) else what
                sys.stderr.write("FAIL: %s\n--- pyte's screen ---\n%s\n" %
                                 (what, "\n".join(self.screen.display)))
                sys.exit(1)
            self.pump(0.05)

    def send(self, data):
        os.write(self.fd, data)
        # A lone Esc is told from the start of a key's sequence by the gap after it.
        if data == b"\x1b":
            time.sleep(0.1)

    def finish(self):
        self.until("the program did not end", lambda: self.ended)
        try:
            _, status = os.waitpid(self.pid, 0)
        except ChildProcessError:
            return 0
        return os.waitstatus_to_exitcode(status)


def run(steps_file, out_dir, argv):
    terminal = Terminal(argv)
    try:
        with open(steps_file, encoding="utf-8") as steps:
            for line in steps:
                word, _, rest = line.rstrip("\n").partition(" ")
                if word == "keys":
                    for key in rest.split():
                        terminal.send(key_bytes(key))
                elif word == "type":
                    terminal.send(rest.encode())
                elif word in ("wait", "gone"):
                    row, column, text = rest.split(" ", 2)
                    test = (lambda r=int(row), c=int(column), t=text:
                            shows(terminal.screen, r, c, t) == (word == "wait"))
                    terminal.until('"%s" %s at %s,%s' % (text, "did not show" if word == "wait"
                                                         else "still shows", column, row), test)
                elif word == "cursor":
                    column, row, name = rest.split(" ", 2)
                    where = (int(column) - 1, int(row) - 1)
                    at = lambda: (terminal.screen.cursor.x, terminal.screen.cursor.y)
                    terminal.until(lambda: "%s: the cursor is at %d,%d, not %s,%s" %
                                   (name, at()[0] + 1, at()[1] + 1, column, row),
                                   lambda: at() == where)
                elif word == "sh":
                    subprocess.run(["sh", "-c", rest], check=True)
                elif word == "resize":
                    columns, rows = (int(n) for n in rest.split())
                    terminal.resize(columns, rows)
                elif word == "shot":
                    with open(os.path.join(out_dir, rest), "w", encoding="utf-8") as out:
                        out.write(dump(terminal.screen))
                elif word:
                    sys.exit("unknown step: " + line)
        code = terminal.finish()
    except BaseException:
        if not terminal.ended:
            os.kill(terminal.pid, signal.SIGKILL)
        raise
    print(code)


def render(capture, out):
    screen = Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    with open(capture, "rb") as f:
        lines = f.read().split(b"\n")[:ROWS]
    # tmux writes a cell's attributes only where they change, over the ends
    # of lines too.
    for row, line in enumerate(lines):
        stream.feed(b"\x1b[%d;1H" % (row + 1) + line)
    with open(out, "w", encoding="utf-8") as f:
        f.write(dump(screen))


def compare(a, b):
    with open(a, encoding="utf-8") as f:
        first = f.read().split("\n")
    with open(b, encoding="utf-8") as f:
        second = f.read().split("\n")
    differences = 0
    for row in range(ROWS):
        for column in range(COLUMNS):
            cells = [(screen[row][column], screen[ROWS + row][3 * column:3 * column + 3])
                     for screen in (first, second)]
            if cells[0] != cells[1]:
                differences += 1
                if differences <= 20:
                    print("  %d,%d: %r %s against %r %s" %
                          (column + 1, row + 1, cells[0][0], cells[0][1], cells[1][0], cells[1][1]))
    if differences:
        print("  %d cells differ" % differences)
    return differences == 0


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(0 if compare(sys.argv[2], sys.argv[3]) else 1)
    elif len(sys.argv) == 4 and sys.argv[1] == "render":
        render(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
