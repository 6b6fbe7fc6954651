"""The command line the checks of the source tree share: SOURCE_DIR to check
the tree (each fault listed, exit status 1), or --self-test to run the
check on a scratch tree with planted faults."""

import sys


def run(argv, doc, check, self_test, summary, sound):
    """check(root) gives the faults; summary (with {} for their count) or
    sound is the last line."""
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(doc)
        return 2
    faults = check(argv[1])
    for f in faults:
        print(f)
    if faults:
        print(summary.format(len(faults)))
        return 1
    print(sound)
    return 0


def planted_faults_found(found, expected, sound_faults, what):
    """A self-test's verdict: the faults found in the planted tree must be
    those planted, and the tree made sound must show none."""
    for f in sorted(found):
        print(f)
    if set(found) != set(expected):
        print("missed:", sorted(set(expected) - set(found)), "wrongly reported:", sorted(set(found) - set(expected)))
        return 1
    if sound_faults:
        print("reported in a sound tree:", sound_faults)
        return 1
    print(f"each of the {len(expected)} planted {what} found, none in the sound tree")
    return 0


def main(module_globals):
    g = module_globals
    sys.exit(run(sys.argv, g["__doc__"], g["check"], g["self_test"], g["SUMMARY"], g["SOUND"]))
