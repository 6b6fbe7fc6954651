#!/usr/bin/env python3
"""The README's layout table names every source file of the folders it lists.

The table (the rows of the section "## Layout" whose first cell names folders
in backquotes) is read from README.md itself, so that a folder added, moved or
split needs only its row. A row that names one folder holds that folder's
files: each .h, .hpp, .cpp and .cc file in it, and in its subfolders that have
no row of their own, must be named in the row in backquotes, by its stem
(`engine`), its file name (`engine.h`), a path that ends in either
(`bench/moscow_year.h`), or a pattern with a <placeholder> (`fuzz_<name>.cpp`).
A row that names several folders (`tests/`, `bench/`) tells what they hold by
kind and is not held to naming each file; a folder of source files at the top
of the tree that no row names fails the check too.

Usage: check_layout_table.py SOURCE_DIR   (lists each file left out, exit status 1)
       check_layout_table.py --self-test  (a scratch tree with files left out
                                           of its table: each is found)
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_main  # noqa: E402

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SPAN = re.compile(r"`([^`]+)`")


def layout_rows(readme_text):
    """[(folders, row text)] of the layout table, in the table's order."""
    section = re.search(r"^## Layout\s*$(.*?)(?=^## |\Z)", readme_text, re.M | re.S)
    if not section:
        return []
    rows = []
    for line in section.group(1).splitlines():
        if not line.startswith("|") or line.startswith("|---"):
            continue
        cells = line.strip().strip("|").split("|", 1)
        if len(cells) < 2:
            continue
        folders = [s.strip().rstrip("/") for s in SPAN.findall(cells[0]) if s.strip().endswith("/")]
        if folders:
            rows.append((folders, cells[1]))
    return rows


def names(span, file_name):
    """Whether a span of the row names the file: by its stem, its name (of any
    of the suffixes: `engine.h` names engine.cpp too), a path ending in one of
    them, or a pattern with a <placeholder>."""
    stem = os.path.splitext(file_name)[0]
    last = span.rsplit("/", 1)[-1]
    if "<" in last and ">" in last:
        pattern = re.sub(r"<[^>]*>", "[A-Za-z0-9_]+", re.escape(last))
        return re.fullmatch(pattern, file_name) is not None or re.fullmatch(pattern, stem) is not None
    if last.endswith(SOURCE_SUFFIXES):
        last = os.path.splitext(last)[0]
    return last == stem


def check(root):
    """The files left out of their rows, and the table's own faults."""
    readme = os.path.join(root, "README.md")
    with open(readme, encoding="utf-8") as f:
        rows = layout_rows(f.read())
    if not rows:
        return ["README.md: no layout table (a section '## Layout' with rows of folders in backquotes)"]
    problems = []
    own_row = {}  # folder -> the text of its row, for the rows of one folder
    for folders, text in rows:
        if len(folders) == 1:
            own_row[folders[0]] = text
    for folder in sorted(own_row):
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append(f"README.md: the layout table's row of `{folder}/` names a folder that is not there")
    # A folder of sources at the top that no row names at all.
    named = {f.split("/", 1)[0] for folders, _ in rows for f in folders}
    for top in sorted(os.listdir(root)):
        full = os.path.join(root, top)
        if top in named or top.startswith((".", "build")) or not os.path.isdir(full):
            continue
        if any(f.endswith(SOURCE_SUFFIXES) for _, _, files in os.walk(full) for f in files):
            problems.append(f"{top}/: a folder of source files that the layout table has no row for")
    for folder, text in sorted(own_row.items()):
        spans = [s.strip() for s in SPAN.findall(text)]
        for here, dirs, files in os.walk(os.path.join(root, folder)):
            rel_here = os.path.relpath(here, root).replace(os.sep, "/")
            # A subfolder with a row of its own is held to that row.
            dirs[:] = sorted(d for d in dirs if f"{rel_here}/{d}" not in own_row and not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES) and not any(names(s, name) for s in spans):
                    problems.append(f"{rel_here}/{name}: not named in the layout table's row of `{folder}/`")
    return problems


def self_test():
    table = "\n".join([
        "# x", "", "## Layout", "", "| folder | holds |", "|---|---|",
        "| `base/` | `utf8.h` (text) |",
        "| `astro/` | `sun`, `astro/timescale.h` and the `fc/` part: `frames` |",
        "| `astro/deep/` | `deep` |",
        "| `fuzz/` | one `fuzz_<name>.cpp` each |",
        "| `tests/`, `bench/` | tests and benchmarks |",
        "| `gone/` | `nothing` |",
        "", "## Next", "", "| `moon/` | a table of another section |", ""])
    files = {
        "base/utf8.h": "", "base/printable.h": "base",  # left out
        "astro/sun.h": "", "astro/sun.cpp": "", "astro/timescale.h": "", "astro/timescale.cpp": "",
        "astro/fc/frames.cpp": "", "astro/fc/sky.cpp": "astro",  # a subfolder's file, left out
        "astro/deep/deep.cpp": "", "astro/deep/sun.cpp": "astro/deep",  # held to its own row only
        "fuzz/fuzz_places.cpp": "", "fuzz/seed.cpp": "fuzz",
        "tests/anything_test.cpp": "", "bench/any_report.cpp": "",
        "moon/lunar.cpp": "",  # no row (the table of another section does not count): reported below
        "astro/notes.txt": "",
    }
    expected = {f"{p}: not named in the layout table's row of `{row}/`" for p, row in files.items() if row}
    expected.add("README.md: the layout table's row of `gone/` names a folder that is not there")
    expected.add("moon/: a folder of source files that the layout table has no row for")
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write(table)
        for path in files:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            open(os.path.join(root, path), "w").close()
        found = check(root)
        # Named, the files pass; the folder made, its row passes.
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write(table.replace("`utf8.h` (text)", "`utf8.h`, `printable.h`").replace(
                "`frames`", "`frames`, `sky`").replace("`deep` |", "`deep`, `deep/sun.cpp` |").replace(
                    "one `fuzz_<name>.cpp` each", "one `fuzz_<name>.cpp` each, and `seed`").replace(
                        "| `tests/`, `bench/` |", "| `tests/`, `bench/`, `moon/` |"))
        os.makedirs(os.path.join(root, "gone"))
        return check_main.planted_faults_found(found, expected, check(root), "omissions")


SUMMARY = "{} file(s) or row(s) out of step with the README's layout table"  # the count of faults first
SOUND = "the layout table names every source file of its folders"

if __name__ == "__main__":
    check_main.main(globals())
