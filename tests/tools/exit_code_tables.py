#!/usr/bin/env python3
"""The exit codes that one document lists, with what it says of each.

    exit_code_tables.py readme README.md
    exit_code_tables.py man man/vsx128.1
    exit_code_tables.py help HELP_TEXT      (what vsx128 --help prints)
    exit_code_tables.py program cli/output/exit_codes.h dos/run_time_error.h

Prints one line a code, "CODE<TAB>TEXT", in the document's order: TEXT is
the entry's words as a reader sees them, on one line, blanks collapsed. An
entry for several codes ("2 to 5, 100, 101") gives a line to each. For
"program", the codes the program's constants give, with their names.
Ends with 1, naming the document, when it lists no code at all.
"""
import re
import shlex
import sys


def codes_of(tag):
    """The codes of a tag such as "13", "2 to 5, 100, 101" or "2-5"."""
    codes = []
    for part in tag.split(","):
        part = part.strip()
        span = re.fullmatch(r"(\d+)\s*(?:to|-)\s*(\d+)", part)
        if span:
            codes += range(int(span.group(1)), int(span.group(2)) + 1)
        elif re.fullmatch(r"\d+", part):
            codes.append(int(part))
        else:
            return []
    return codes


def plain(text):
    return " ".join(text.split())


def readme(path):
    """The rows of the table under "## Exit codes"."""
    entries, inside = [], False
    for line in open(path, encoding="utf-8"):
        if line.startswith("## "):
            inside = line.strip() == "## Exit codes"
            continue
        row = re.fullmatch(r"\| *([^|]+?) *\| *(.*?) *\|\s*", line) if inside else None
        if row and codes_of(row.group(1)):
            entries += [(code, plain(row.group(2).replace("`", ""))) for code in codes_of(row.group(1))]
    return entries


def roff_text(line):
    """A line of the manual page as it reads: without its macro, quotes
    and font changes."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        words = shlex.split(rest.replace("\\", "\\\\"))
        # The alternating fonts join their words; the others keep blanks.
        line = ("" if macro in ("BR", "RB", "IR", "RI", "BI", "IB") else " ").join(words)
    for escape, char in (("\\-", "-"), ("\\(aq", "'"), ("\\(ct", "\u00a2"), ("\\&", ""),
                         ("\\e", "\\"), ("\\|", ""), ("\\fB", ""), ("\\fI", ""),
                         ("\\fR", ""), ("\\fP", "")):
        line = line.replace(escape, char)
    return line


def man(path):
    """The tagged paragraphs of EXIT STATUS: ".TP", the tag, the text."""
    entries, inside, tag, text = [], False, None, []

    def end():
        if tag is not None:
            entries.extend((code, plain(" ".join(text))) for code in codes_of(tag))

    lines = open(path, encoding="utf-8").read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH"):
            end()
            tag, text = None, []
            inside = line.strip() == ".SH EXIT STATUS"
        elif inside and line.strip() == ".TP" and i + 1 < len(lines):
            end()
            i += 1
            tag, text = roff_text(lines[i]).strip(), []
        elif inside and tag is not None and not line.startswith('.\\"'):
            text.append(roff_text(line))
        i += 1
    end()
    return entries


def help_text(path):
    """The list under "Exit codes": "  CODES  TEXT", and lines that go on
    further in."""
    entries, inside, current = [], False, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("Exit codes"):
            inside = True
            continue
        if not inside:
            continue
        if not line.startswith(" "):
            break
        item = re.fullmatch(r"  (\d[\d ,to-]*?)(?: {2,}(.*))?", line)
        if item and codes_of(item.group(1)):
            current = [codes_of(item.group(1)), item.group(2) or ""]
            entries.append(current)
        elif current is not None:
            current[1] += " " + line.strip()
    return [(code, plain(text)) for codes, text in entries for code in codes]


def program(exit_codes, run_time_errors):
    """The command line's codes, and the DOS error numbers a failed file
    operation exits with."""
    entries = []
    for path, pattern in ((exit_codes, r"inline constexpr int (kExit\w+) = (\d+);"),
                          (run_time_errors, r"inline constexpr int (kDos\w+) = (\d+);")):
        for match in re.finditer(pattern, open(path, encoding="utf-8").read()):
            entries.append((int(match.group(2)), match.group(1)))
    return entries


def main():
    kinds = {"readme": readme, "man": man, "help": help_text, "program": program}
    if len(sys.argv) < 3 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    entries = kinds[sys.argv[1]](*sys.argv[2:])
    if not entries:
        print(f"exit_code_tables: {sys.argv[2]} lists no exit code", file=sys.stderr)
        sys.exit(1)
    for code, text in entries:
        print(f"{code}\t{text}")


main()
