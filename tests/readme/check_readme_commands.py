#!/usr/bin/env python3
"""Every command the README shows runs as written.

The commands are read from README.md itself: each line of its command blocks
(indented by four spaces, or fenced by ```), and each inline span of
`build/tarvin-predict` with an option after it. A command of tarvin-predict is run as the README writes it,
through the shell, in a scratch folder that stands for a fresh clone after the
README's build command: each top-level entry of the repository linked into it
(`examples/` copied), `build` the build folder, so that the files a command
writes stay in the scratch folder.
Each must end with status 0, say nothing of a star fainter than the limit and
print or write what it is for: the usage for --help, its table with events
(with a planet for --planets), the limit lines for --grazes, and for --map and
--moon-view each file it names on standard error, of the format of its extension. A
command block of another program is either one of NOT_RUN below, which says
why it is not run here, or the check fails, so that a command added to the
README is run or explained.

Usage: check_readme_commands.py SOURCE_DIR BUILD_DIR SCRATCH_DIR
       check_readme_commands.py --self-test BUILD_DIR SCRATCH_DIR
         (a scratch README with a wrong option, a star beyond the limit and a
          block of an unknown program: each is found, the sound command is not)
"""

import os
import re
import shlex
import shutil
import subprocess
import sys

NOT_RUN = {
    "scripts/run": "installs packages, builds and starts the interactive program: the build is this test's "
                   "own, and the screen tests drive the program",
    "scripts/test": "the whole suite, this test among it",
    "scripts/serve": "installs packages, builds and starts the server, which runs until it is stopped: the "
                     "server's own tests start it on a port of theirs",
}
BODIES = ("Меркурий", "Венера", "Марс", "Юпитер", "Сатурн", "Уран", "Нептун", "Плутон", "Церера", "Паллада", "Юнона",
          "Веста")
MAGIC = {".png": b"\x89PNG\r\n\x1a\n", ".pdf": b"%PDF-"}


def readme_commands(text):
    """The commands of the README in their order, each once."""
    found = []
    lines = text.splitlines()
    fenced = False
    previous_blank = True
    in_block = False
    for line in lines:
        if line.strip().startswith("```"):
            fenced = not fenced
            previous_blank = False
            continue
        if fenced:
            if line.strip():
                found.append(line.strip())
            continue
        indented = line.startswith("    ") and line.strip() and not line.lstrip().startswith(("|", "-", "*"))
        if indented and (previous_blank or in_block):
            found.append(line.strip())
            in_block = True
        else:
            in_block = bool(in_block and not line.strip())
        previous_blank = not line.strip()
    for span in re.findall(r"`([^`\n]+)`", text):
        if span.startswith("build/tarvin-predict --"):  # a command, not the program's name alone
            found.append(span.strip())
    unique = []
    for c in found:
        if c not in unique:
            unique.append(c)
    return unique


def scratch_clone(source, build, folder):
    source = os.path.abspath(source)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for entry in os.listdir(source):
        if entry.startswith(".") or entry.startswith("build"):
            continue
        if entry == "examples":  # copied: what a command writes beside its input stays here
            shutil.copytree(os.path.join(source, entry), os.path.join(folder, entry))
        else:
            os.symlink(os.path.join(source, entry), os.path.join(folder, entry))
    os.symlink(os.path.abspath(build), os.path.join(folder, "build"))


def map_files(stderr):
    return re.findall(r" is in (\S+)$", stderr, re.M)


def check_command(command, folder):
    """What is wrong with one command's run, or nothing."""
    words = shlex.split(command)
    # No timeout of Python's own: its wait sleeps on the monotonic clock,
    # which libfaketime's clock of scripts/test-shifted refuses (EINVAL);
    # CTest's timeout of the test bounds the run instead.
    r = subprocess.run(command, shell=True, cwd=folder, capture_output=True, executable="/bin/bash")
    out = r.stdout.decode("utf-8", "replace")
    err = r.stderr.decode("utf-8", "replace")
    told = " | ".join(line for line in err.splitlines()[:4] if line.strip())
    problems = []
    if r.returncode != 0:
        problems.append(f"exit status {r.returncode}: {told}")
    if "fainter than the limit" in err:
        problems.append(f"names a star beyond its limit: {told}")
    if problems:
        return problems
    if "--help" in words:
        if "Usage: tarvin-predict" not in out:
            problems.append("no usage on standard output")
    elif "--map" in words or "--moon-view" in words:
        wanted = words[words.index("--map" if "--map" in words else "--moon-view") + 1]
        stem, ext = os.path.splitext(wanted)
        written = map_files(err)
        if not written:
            problems.append(f"names no map on standard error: {told}")
        for name in written:
            if not (name == wanted or re.fullmatch(re.escape(stem) + r"-\d+" + re.escape(ext), name)):
                problems.append(f"wrote {name}, not {wanted} or its numbered names")
                continue
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                problems.append(f"{name}, named on standard error, is not there")
                continue
            with open(path, "rb") as f:
                head = f.read(4096)
            if ext in MAGIC and not head.startswith(MAGIC[ext]):
                problems.append(f"{name} does not begin as a {ext} file does")
            if ext == ".svg" and b"<svg" not in head:
                problems.append(f"{name} holds no <svg element at its start")
    elif "--grazes" in words:
        limits = [line for line in out.splitlines() if re.search(r" mag +\d\d\.\d\d\.\d{4} +[NS] - ", line)]
        if not limits:
            problems.append(f"lists no limit line: {out[:300]}")
    else:
        events = [line for line in out.splitlines() if re.search(r"\b(покр|откр)\b", line)]
        if not events:
            problems.append(f"lists no event: {out[:300]}")
        if "--planets" in words and not any(b in line for line in events for b in BODIES):
            problems.append("--planets lists no planet")
    return problems


def check(readme_path, source, build, scratch):
    with open(readme_path, encoding="utf-8") as f:
        commands = readme_commands(f.read())
    folder = os.path.join(scratch, "clone")
    report = []
    ran = 0
    for command in commands:
        program = command.split()[0]
        if command in NOT_RUN:
            print(f"not run: {command} ({NOT_RUN[command]})", flush=True)
            continue
        if program != "build/tarvin-predict":
            report.append(f"{command}: a command block this check neither runs nor explains (NOT_RUN)")
            continue
        scratch_clone(source, build, folder)
        problems = check_command(command, folder)
        ran += 1
        print(("FAIL " if problems else "ok   ") + command, flush=True)
        report += [f"{command}: {p}" for p in problems]
    if ran == 0:
        report.append("the README shows no command of tarvin-predict")
    return report


def self_test(build, scratch):
    os.makedirs(scratch, exist_ok=True)
    source = os.path.join(scratch, "repository")
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(os.path.join(source, "examples"))
    good = "build/tarvin-predict --help"
    wrong = "build/tarvin-predict --place Москва --form 2027-01-01 --to 2027-01-02"
    faint = 'build/tarvin-predict --place Москва --from 2027-01-18 --to 2027-01-18 --star "SAO 76472"'
    # No limit crosses so small a region: status 0, and no map.
    nomap = ('build/tarvin-predict --grazes --place Москва --radius 50 --from 2027-01-18 --to 2027-01-18 --mag 8 '
             '--map examples/none.svg')
    unknown = "make install"
    readme = os.path.join(source, "README.md")
    with open(readme, "w", encoding="utf-8") as f:
        f.write(f"# x\n\n    {unknown}\n\ntext (`{good}` lists them)\n\n    {wrong}\n\nand\n\n```\n{faint}\n```\n\n"
                f"    {nomap}\n\n    scripts/test\n\n- a list\n    with a continued line\n")
    want = {wrong, faint, nomap, unknown}
    report = check(readme, source, build, scratch)
    for line in report:
        print(line)
    found = {c for c in want if any(line.startswith(c + ":") for line in report)}
    wrongly = [line for line in report if line.startswith(good + ":") or "continued" in line]
    if found != want or wrongly:
        print("missed:", sorted(want - found), "wrongly reported:", wrongly)
        return 1
    print(f"each of the {len(want)} planted faults found, none in the sound command")
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--self-test":
        return self_test(argv[2], argv[3])
    if len(argv) != 4:
        print(__doc__)
        return 2
    source, build, scratch = argv[1:]
    report = check(os.path.join(source, "README.md"), source, build, scratch)
    for line in report:
        print(line)
    if report:
        print(f"{len(report)} fault(s) in the README's commands")
        return 1
    print("every command of the README ran as written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
