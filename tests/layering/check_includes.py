#!/usr/bin/env python3
"""The layering of the house, checked on every #include of the sources.

Each folder may use the ones above it in the README's layout table, never one
below: base, astro, moon, platform, catalogue, predict, surface, maps, common,
and above them the programs, cli (tarvin-predict) and windowed (tarvin), which
use what they share through common and never each other, and the server,
serve (tarvin-serve), which answers as tarvin-predict with the command line's
parsers of cli and never the screen. Within them the
library targets keep apart what the build keeps apart: the reference method's
ephemeris and star reduction (astro_reference) over the plain astro routines,
which moon, platform and the catalogue do not link; the toolkit's side of the
windowed interface (platform/fc/) behind the layer's own headers. Only
platform/fc/ includes FINAL CUT and only the speaker includes ALSA; nothing but
the windowed program includes a header of the screen (platform/fc/,
platform/ui*.h, or a header that includes one of them). tools/, fuzz/, tests/
and bench/ may use every layer but the toolkit's side. The independent
constructions of the accuracy tests (tests/definition/, included as
"definition/...") include only their own headers and the field's libraries,
never a header of the program's folders or of the tests' support, so that
they cannot share a fault with what they check; no layer of the program
includes them.

Usage: check_includes.py SOURCE_DIR   (lists each breach, exit status 1)
       check_includes.py --self-test  (plants one breach of each kind in a
                                       scratch tree and checks each is found)
"""

import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIPPED = {".git", "data", "help", "scripts"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)

REFERENCE_PART = {"astro/ephemeris.h", "astro/ephemeris.cpp", "astro/star_reduction.h", "astro/star_reduction.cpp",
                  "astro/planets.h", "astro/planets.cpp"}
LAYERS = ["base", "astro", "astro_reference", "moon", "platform", "platform_fc", "catalogue", "predict", "surface",
          "maps", "common", "cli", "windowed", "serve"]
BELOW_COMMON = {"base", "astro", "astro_reference", "moon", "platform", "catalogue", "predict", "surface", "maps"}
# What each unit may include besides itself.
MAY_USE = {
    "base": set(),
    "astro": {"base"},
    "astro_reference": {"base", "astro"},
    "moon": {"base", "astro"},
    "platform": {"base", "astro", "moon"},
    "platform_fc": {"base", "astro", "moon", "platform"},
    "catalogue": {"base", "astro", "moon", "platform"},
    "predict": {"base", "astro", "astro_reference", "moon", "platform", "catalogue"},
    "surface": {"base", "astro", "astro_reference", "moon", "platform", "catalogue", "predict"},
    "maps": {"base", "astro", "astro_reference", "moon", "platform", "catalogue", "predict", "surface"},
    "common": BELOW_COMMON,
    "cli": BELOW_COMMON | {"common"},
    "windowed": BELOW_COMMON | {"common"},
    # The server: the command line's parsers of cli/ and the places of common/, never the screen.
    "serve": BELOW_COMMON | {"common", "cli"},
}
UNRESTRICTED = {"tools", "fuzz", "tests", "bench"}  # every layer but platform_fc
# Every unit but the windowed program: none of them includes a header of the screen.
NO_SCREEN = {"base", "astro", "astro_reference", "moon", "catalogue", "predict", "surface", "maps", "common", "cli",
             "serve"}
# The independent constructions: their own headers and the field's only.
DEFINITION = "definition"
OURS = set(MAY_USE) | UNRESTRICTED | {"support", DEFINITION}


def unit_of(path):
    """The unit of a path relative to the source folder, or None."""
    top = path.split("/", 1)[0]
    if path.startswith("tests/definition/") or top == DEFINITION:
        return DEFINITION
    if path in REFERENCE_PART:
        return "astro_reference"
    if path.startswith("platform/fc/"):
        return "platform_fc"
    if top in MAY_USE or top in UNRESTRICTED:
        return top
    return None


def is_screen_root(path):
    name = path.rsplit("/", 1)[-1]
    return path.startswith("platform/fc/") or (path.startswith("platform/") and name.startswith("ui") and
                                                path.endswith(".h") and path.count("/") == 1)


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        if rel_folder == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith("build") and not d.startswith(".")]
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                rel = os.path.normpath(os.path.join(rel_folder, f)).replace(os.sep, "/")
                yield rel, os.path.join(folder, f)


def check(root):
    includes = {}  # path -> [(line, kind, target)]
    for rel, full in sources(root):
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        found = []
        for m in INCLUDE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            found.append((line, m.group(1), m.group(2)))
        includes[rel] = found

    # The screen's headers: the roots and every project header that
    # includes one of them, however deep.
    screen = {p for p in includes if is_screen_root(p)}
    grown = True
    while grown:
        grown = False
        for p, found in includes.items():
            if p not in screen and p.endswith(".h") and any(k == '"' and t in screen for _, k, t in found):
                screen.add(p)
                grown = True

    breaches = []
    for path in sorted(includes):
        unit = unit_of(path)
        if unit is None:
            continue
        for line, kind, target in includes[path]:
            where = f"{path}:{line}: #include {kind}{target}{'>' if kind == '<' else kind}"
            if unit == DEFINITION:
                if (kind == '"' and not target.startswith("definition/")) or (
                        kind == "<" and target.split("/", 1)[0] in OURS - {DEFINITION}):
                    breaches.append(f"{where}: the independent construction includes a header not its own")
                continue
            if kind == "<":
                if target.startswith("final/") and unit != "platform_fc":
                    breaches.append(f"{where}: FINAL CUT outside platform/fc/")
                if target.startswith("alsa/") and path != "platform/speaker.cpp":
                    breaches.append(f"{where}: ALSA outside platform/speaker.cpp")
                continue
            used = unit_of(target)
            if used is None or used == unit:
                continue
            if unit in UNRESTRICTED:
                if used == "platform_fc":
                    breaches.append(f"{where}: the toolkit's side of the screen outside platform/fc/")
                continue
            if used in UNRESTRICTED or used not in MAY_USE[unit]:
                breaches.append(f"{where}: {unit} may not use {used}")
            elif unit in NO_SCREEN and target in screen:
                breaches.append(f"{where}: a header of the screen outside the windowed program")
    return breaches


def self_test():
    planted = {
        "astro/timescale.h": ['"astro/constants.h"'],
        "astro/constants.h": [],
        "astro/sun.cpp": ['"predict/engine.h"'],  # upwards
        "astro/transforms.cpp": ['"astro/ephemeris.h"'],  # the reference part from the plain one
        "astro/ephemeris.h": ['"astro/timescale.h"'],
        "moon/lunarfit.cpp": ['"astro/star_reduction.h"'],  # a library moon does not link
        "astro/star_reduction.h": [],
        "platform/files.cpp": ['"platform/fc/state.h"'],  # the toolkit's side from outside it
        "platform/fc/state.h": ["<final/final.h>", '"platform/ui_commands.h"'],
        "platform/ui_commands.h": [],
        "platform/helpview.h": ['"platform/ui.h"'],
        "platform/ui.h": ['"platform/ui_commands.h"'],
        "platform/speaker.cpp": ["<alsa/asoundlib.h>"],
        "catalogue/catalogue.h": ['"platform/heapbudget.h"', '"astro/timescale.h"'],
        "catalogue/catalogue_load.cpp": ['"predict/observer.h"'],  # the engine from the catalogue
        "predict/engine.h": ['"moon/lunarfit.h"', '"platform/heapbudget.h"', '"astro/ephemeris.h"',
                             '"catalogue/catalogue.h"'],
        "predict/engine.cpp": ['"platform/helpview.h"'],  # the screen, through a header
        "predict/events.cpp": ["<final/final.h>"],  # FINAL CUT outside platform/fc/
        "predict/tones.cpp": ["<alsa/asoundlib.h>"],  # ALSA outside the speaker
        "predict/reference_method.cpp": ['"surface/graze_search.h"'],  # a surface run from the engine
        "surface/graze_search.h": ['"predict/engine.h"', '"catalogue/catalogue.h"'],
        "maps/graze_map.h": ['"surface/graze_search.h"'],
        "common/places.cpp": ['"cli/cli_options.h"'],  # a program from what the programs share
        "common/event_map.cpp": ['"maps/graze_map.h"', '"platform/ui.h"'],  # the screen outside the windowed program
        "cli/cli_options.h": ['"common/places.h"', '"surface/graze_search.h"'],
        "cli/map_cli.cpp": ['"windowed/settings.h"'],  # one program from the other
        "cli/graze_cli.cpp": ['"platform/helpview.h"'],  # the screen in the command line
        "windowed/main.cpp": ['"platform/ui.h"', '"predict/engine.h"', '"common/places.h"'],
        "windowed/settings.h": ['"cli/cli_options.h"'],  # the other program
        "tests/app/ui_test.cpp": ['"platform/ui.h"', '"windowed/main.h"', '"cli/cli_options.h"'],
        "tests/app/fc_test.cpp": ['"platform/fc/state.h"'],  # the toolkit's side from the tests
        "tests/definition/contacts.h": ['"definition/stars.h"', "<string>"],
        "tests/definition/contacts.cpp": ['"definition/contacts.h"', "<erfa.h>", "<swephexp.h>"],
        "tests/definition/stars.cpp": ['"astro/timescale.h"'],  # the program's code in the construction
        "tests/definition/frame.cpp": ['"support/moscow_run.h"'],  # the tests' support, which includes predict/
        "tests/definition/observer.cpp": ["<predict/engine.h>"],  # the same with angle brackets
        "tests/definition/stars.h": [],
        "tests/predict/accuracy_test.cpp": ['"definition/contacts.h"', '"predict/engine.h"'],
        "maps/legend.cpp": ['"definition/stars.h"'],  # a layer of the program on the tests' construction
        "serve/pages.cpp": ['"platform/helpview.h"'],  # the screen in the server
        "cli/cli_run.cpp": ['"serve/query.h"'],  # a lower room on the server's
        "serve/query.h": [],
    }
    expected = {
        "astro/sun.cpp:1", "astro/transforms.cpp:1", "moon/lunarfit.cpp:1", "platform/files.cpp:1",
        "catalogue/catalogue_load.cpp:1", "predict/engine.cpp:1", "predict/events.cpp:1", "predict/tones.cpp:1",
        "predict/reference_method.cpp:1", "common/places.cpp:1", "common/event_map.cpp:2", "cli/map_cli.cpp:1",
        "cli/graze_cli.cpp:1", "windowed/settings.h:1", "tests/app/fc_test.cpp:1",
        "tests/definition/stars.cpp:1", "tests/definition/frame.cpp:1", "tests/definition/observer.cpp:1",
        "maps/legend.cpp:1", "serve/pages.cpp:1", "cli/cli_run.cpp:1",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, lines in planted.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write("".join(f"#include {t}\n" for t in lines))
        breaches = check(root)
        found = {b.split(": #include", 1)[0] for b in breaches}
        for b in breaches:
            print(b)
        if found != expected:
            print("missed:", sorted(expected - found), "wrongly reported:", sorted(found - expected))
            return 1
        # The same tree without its breaches passes.
        for where in expected:
            path = where.rsplit(":", 1)[0]
            sound = '"definition/stars.h"' if path.startswith("tests/definition/") else '"base/utf8.h"'
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(f"#include {sound}\n")
        left = check(root)
        if left:
            print("reported in a sound tree:", left)
            return 1
    print(f"each of the {len(expected)} planted breaches found, none in the sound tree")
    return 0


SUMMARY = "{} include(s) break the layout of the README"  # the count of faults first
SOUND = "every include follows the layout"

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import check_main  # noqa: E402

    check_main.main(globals())
