#!/usr/bin/env python3
"""tarvin-predict's message catalogue against its code: every msgid of
cli/po/ru.po is a text that the code still passes to Tr (or marks with N_),
every such text of the code has its translation there, the catalogue
compiles with `msgfmt --check`, and each message with a value to fill is
flagged c-format so that msgfmt checks its translation keeps the values.
With --self-test, the check is run on catalogues with a fault of each kind
and must find it.

Usage: check_message_catalogue.py SOURCE_DIR SCRATCH_DIR [--self-test]
"""
import ast
import glob
import os
import subprocess
import sys


def entries(path):
    """The (msgid, msgstr, flags) of a po file; the header left out."""
    found, current, key, flags = [], None, None, set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#,"):
                flags |= {flag.strip() for flag in line[2:].split(",")}
            elif line.startswith("msgid "):
                if current is not None:
                    found.append(current)
                current, key = {"msgid": ast.literal_eval(line[6:]), "msgstr": "", "flags": flags}, "msgid"
                flags = set()
            elif line.startswith("msgstr "):
                key = "msgstr"
                current[key] = ast.literal_eval(line[7:])
            elif line.startswith('"'):
                current[key] += ast.literal_eval(line)
    if current is not None:
        found.append(current)
    return [(e["msgid"], e["msgstr"], e["flags"]) for e in found if e["msgid"]]


def code_texts(sources, scratch):
    pot = os.path.join(scratch, "tarvin-predict.pot")
    subprocess.run(["xgettext", "--keyword=Tr", "--keyword=N_", "--from-code=UTF-8", "--no-location", "-o", pot,
                    *sources], check=True)
    return {msgid for msgid, _, _ in entries(pot)}


def problems(po, texts):
    found = []
    catalogue = entries(po)
    ids = [msgid for msgid, _, _ in catalogue]
    found += [f"not used by the code: {m!r}" for m in sorted(set(ids) - texts)]
    found += [f"not translated: {m!r}" for m in sorted(texts - set(ids))]
    found += [f"given twice: {m!r}" for m in sorted({m for m in ids if ids.count(m) > 1})]
    for msgid, msgstr, flags in catalogue:
        if not msgstr or "fuzzy" in flags:
            found.append(f"no translation: {msgid!r}")
        if "%" in msgid.replace("%%", "") and "c-format" not in flags:
            found.append(f"a message with values not flagged c-format: {msgid!r}")
    done = subprocess.run(["msgfmt", "--check", "-o", os.devnull, po], capture_output=True, text=True)
    if done.returncode != 0:
        found.append(f"msgfmt --check: {done.stderr.strip()}")
    return found


source, scratch = sys.argv[1:3]
os.makedirs(scratch, exist_ok=True)
po = os.path.join(source, "cli", "po", "ru.po")
texts = code_texts(sorted(glob.glob(os.path.join(source, "cli", "*.cpp")) +
                          glob.glob(os.path.join(source, "cli", "*.h"))), scratch)

if "--self-test" in sys.argv[3:]:
    with open(po, encoding="utf-8") as f:
        good = f.read()
    faults = {
        "an entry the code no longer uses": good + '\nmsgid "a message of no code"\nmsgstr "сообщение"\n',
        "a text of the code left out": good.replace('msgid "this text"\nmsgstr "этот текст"\n', ""),
        "a translation that loses a value": good.replace('msgstr "неизвестный аргумент \'%s\'"',
                                                         'msgstr "неизвестный аргумент"'),
        "a value not flagged": good.replace('#, c-format\nmsgid "unknown argument', 'msgid "unknown argument'),
        "an empty translation": good.replace('msgstr "этот текст"', 'msgstr ""'),
    }
    missed = []
    for fault, text in faults.items():
        if text == good:
            missed.append(f"{fault}: the fixture did not change the catalogue")
            continue
        broken = os.path.join(scratch, "broken-ru.po")
        with open(broken, "w", encoding="utf-8") as f:
            f.write(text)
        if not problems(broken, texts):
            missed.append(f"{fault}: not found")
    for m in missed:
        print("FAIL:", m)
    print(f"{len(faults)} faults, {len(missed)} missed")
    sys.exit(1 if missed else 0)

found = problems(po, texts)
for p in found:
    print("FAIL:", p)
print(f"{len(texts)} messages of the code, {len(found)} problems")
sys.exit(1 if found else 0)
