#!/usr/bin/env python3
"""A case's standing, read from the marks written beside it.

Whether a case may fail under Wine, runs only on our layer, or may skip is written once, in a
comment mark beside the case, as Wine's tests write todo_wine on the assertion. Everything else
is derived from the marks: the Wine runner's expectations (tests/wine/conformance.py), the
files the Windows build leaves out (tests/conformance/CMakeLists.txt reads the file marks
itself), the skips the POSIX suite may show (scripts/check-skips) and the divergence table of
docs/windows-build.md.

The marks, each a comment block; a mark stands for the first TEST, TEST_F or TEST_P line below
it (comment lines may come between), or for the case it names, which a mark beside a row of a
parameterised case's table must do:

    // @wine-divergence [CASE]
    //   windows: what Windows is documented to do
    //   source: where that is written
    //   wine: what Wine does instead
    // @posix-only [CASE]: why the case runs on our layer only
    // @wine-skip [CASE]: a part of the reason the case prints when it skips under Wine
    //   why: why that skip is expected
    // @expected-skip PATTERN: a part of the reason the test prints when it skips
    //   why: why that skip is expected
    // @posix-only-file: why no case of the file is built for Windows

A field may go on over lines indented deeper than its name. CASE is GoogleTest's full name
(Rules/ProfileLayout.ReadsAsWindowsDoes/Row); PATTERN is a ctest name pattern in shell style
(faults.DiskFullTest.*), for the POSIX suite.

Usage: standing.py docs SOURCE_DIR [--write]   the derived table, checked against the
                                               document (exit 1 when out of date) or written
       standing.py list SOURCE_DIR             every mark, a line each
"""
import os
import re
import sys
from dataclasses import dataclass, field

MARK = re.compile(r"^\s*// @(wine-divergence|posix-only-file|posix-only|wine-skip|expected-skip)(?![\w-])(.*)$")
FIELD = re.compile(r"^\s*//   (\w+): (.*)$")
CONTINUATION = re.compile(r"^\s*//     +(.*)$")
CASE_LINE = re.compile(r"^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)")
COMMENT = re.compile(r"^\s*//")

DOCS = os.path.join("docs", "windows-build.md")
TABLE_BEGIN = "<!-- derived from the marks beside the cases (tests/conformance/standing.py): begin -->"
TABLE_END = "<!-- derived from the marks beside the cases: end -->"


class MarkError(Exception):
    pass


@dataclass
class Divergence:
    windows: str
    source: str
    wine: str
    where: str


@dataclass
class Standing:
    divergences: dict = field(default_factory=dict)      # case: Divergence
    posix_only: dict = field(default_factory=dict)       # case: reason
    wine_skips: dict = field(default_factory=dict)       # case: (reason part, why)
    expected_skips: dict = field(default_factory=dict)   # pattern: (reason part, why)
    posix_only_files: dict = field(default_factory=dict)  # path under tests/platform: reason


def _fields(lines, start):
    """The fields that follow a mark's line: {name: text}, and the index after them."""
    found, name, index = {}, None, start
    while index < len(lines):
        line = lines[index]
        field_match, continuation = FIELD.match(line), CONTINUATION.match(line)
        if continuation and name:
            found[name] += " " + continuation.group(1).strip()
        elif field_match:
            name = field_match.group(1)
            found[name] = field_match.group(2).strip()
        else:
            break
        index += 1
    return found, index


def _case_below(lines, index, where):
    while index < len(lines):
        line = lines[index]
        case = CASE_LINE.match(line)
        if case:
            if line.lstrip().startswith("TEST_P"):
                raise MarkError("%s: a mark for a parameterised case names the case" % where)
            return "%s.%s" % case.groups()
        if line.strip() and not COMMENT.match(line):
            break
        index += 1
    raise MarkError("%s: the mark stands beside no case" % where)


def _read_file(path, relative, standing):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines):
        mark = MARK.match(line)
        if not mark:
            continue
        kind, rest = mark.groups()
        where = "%s:%d" % (relative, number + 1)
        named, _, text = rest.partition(":")
        named, text = named.strip(), text.strip()
        after = number + 1
        while after < len(lines) and CONTINUATION.match(lines[after]):
            text += " " + CONTINUATION.match(lines[after]).group(1).strip()
            after += 1
        fields, after = _fields(lines, after)

        def need(*names):
            missing = [n for n in names if not fields.get(n)]
            if missing:
                raise MarkError("%s: @%s without %s" % (where, kind, ", ".join(missing)))

        if kind == "posix-only-file":
            if not text:
                raise MarkError("%s: @posix-only-file without its reason" % where)
            standing.posix_only_files[os.path.relpath(relative, os.path.join("tests", "platform"))] = text
            continue
        if kind == "expected-skip":
            need("why")
            if not named or not text:
                raise MarkError("%s: @expected-skip PATTERN: REASON" % where)
            standing.expected_skips[named] = (text, fields["why"])
            continue
        case = named or _case_below(lines, after, where)
        table = {"wine-divergence": standing.divergences, "posix-only": standing.posix_only,
                 "wine-skip": standing.wine_skips}[kind]
        if case in table:
            raise MarkError("%s: %s is marked @%s twice" % (where, case, kind))
        if kind == "wine-divergence":
            need("windows", "source", "wine")
            table[case] = Divergence(fields["windows"], fields["source"], fields["wine"], where)
        elif kind == "posix-only":
            if not text:
                raise MarkError("%s: @posix-only without its reason" % where)
            table[case] = text
        else:
            need("why")
            if not text:
                raise MarkError("%s: @wine-skip without the reason the case prints" % where)
            table[case] = (text, fields["why"])


def read(source_dir):
    """The standing of every case of tests/, from the marks in its C++ files."""
    standing = Standing()
    tests = os.path.join(source_dir, "tests")
    for root, folders, names in os.walk(tests):
        folders.sort()
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(root, name)
                _read_file(path, os.path.relpath(path, source_dir), standing)
    return standing


def divergence_table(standing):
    rows = ["| Case | Windows, as documented | Source | Wine 8.0 (Debian) |", "|---|---|---|---|"]
    for case in sorted(standing.divergences):
        d = standing.divergences[case]
        cells = [("`%s`" % case), d.windows, d.source, d.wine]
        rows.append("| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |")
    return "\n".join(rows)


def docs(source_dir, write):
    path = os.path.join(source_dir, DOCS)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    begin, end = text.find(TABLE_BEGIN), text.find(TABLE_END)
    if begin < 0 or end < begin:
        print("standing: %s has no derived table between its markers" % DOCS)
        return 1
    derived = text[:begin + len(TABLE_BEGIN)] + "\n" + divergence_table(read(source_dir)) + "\n" + text[end:]
    if derived == text:
        return 0
    if write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(derived)
        print("standing: wrote the divergence table of %s" % DOCS)
        return 0
    print("standing: the divergence table of %s is out of date; run tests/conformance/standing.py docs . --write"
          % DOCS)
    return 1


def main(argv):
    if len(argv) < 3 or argv[1] not in ("docs", "list"):
        print(__doc__.split("Usage:")[1].strip())
        return 2
    try:
        if argv[1] == "docs":
            return docs(argv[2], "--write" in argv[3:])
        standing = read(argv[2])
    except MarkError as error:
        print("standing: %s" % error)
        return 1
    for case, d in sorted(standing.divergences.items()):
        print("wine-divergence  %s  (%s)" % (case, d.where))
    for case, reason in sorted(standing.posix_only.items()):
        print("posix-only       %s: %s" % (case, reason))
    for case, (reason, _) in sorted(standing.wine_skips.items()):
        print("wine-skip        %s: %s" % (case, reason))
    for pattern, (reason, _) in sorted(standing.expected_skips.items()):
        print("expected-skip    %s: %s" % (pattern, reason))
    for path, reason in sorted(standing.posix_only_files.items()):
        print("posix-only-file  %s: %s" % (path, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
