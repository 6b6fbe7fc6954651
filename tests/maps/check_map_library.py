#!/usr/bin/env python3
"""The maps are a library opened only by the runs that draw.

tarvin-predict names none of the map stack's libraries (GMT, GDAL, cairo,
PROJ) among those it needs (readelf's NEEDED entries), so that a table run
does not load them; copied beside its catalogue into a folder without
libtarvin-maps.so, it still prints a table (exit 0) but a --map run of an
occultation, and of the grazes, stops with exit status 1 and a message naming
the map library, leaving no map file; a file of that name that is no library
is refused the same way. With the library copied beside it, the same run
writes its map.

Usage: check_map_library.py TARVIN_PREDICT MAP_LIBRARY SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys

predict, library, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


needed = subprocess.run(["readelf", "-d", predict], capture_output=True, text=True, check=True).stdout
needed = [line.split("[", 1)[1].rstrip("]") for line in needed.splitlines() if "(NEEDED)" in line]
for stack in ("libgmt", "libgdal", "libcairo", "libproj"):
    check(not any(n.startswith(stack) for n in needed), f"tarvin-predict needs {stack}: {needed}")

folder = os.path.join(scratch, "no-map-library")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
program = os.path.join(folder, "tarvin-predict")
shutil.copy2(predict, program)
shutil.copy2(os.path.join(os.path.dirname(predict), "tarvin.dat"), folder)
env = dict(os.environ, TARVIN_TODAY="2027-01-04")
day = ["--place", "Москва", "--from", "2027-01-18", "--to", "2027-01-18", "--mag", "8"]
runs = {
    "occultation": day + ["--star", "SAO 76472", "--map", os.path.join(folder, "o.svg")],
    "grazes": ["--grazes", "--radius", "500"] + day + ["--map", os.path.join(folder, "g.svg")],
}

table = subprocess.run([program] + day, capture_output=True, text=True, env=env, cwd=folder)
check(table.returncode == 0 and "SAO 76472" in table.stdout, f"the table without the library: {table.returncode}")

for content in (None, b"not a library\n"):
    if content is not None:
        with open(os.path.join(folder, "libtarvin-maps.so"), "wb") as f:
            f.write(content)
    for name, args in runs.items():
        run = subprocess.run([program] + args, capture_output=True, text=True, env=env, cwd=folder)
        what = f"--map of the {name} with {'a damaged' if content else 'no'} library"
        check(run.returncode == 1, f"{what}: exit {run.returncode}")
        check("cannot load the map library" in run.stderr and "libtarvin-maps.so" in run.stderr,
              f"{what}: {run.stderr!r}")
        check("Traceback" not in run.stderr and run.returncode >= 0, f"{what}: crashed")
    check(not any(f.endswith(".svg") for f in os.listdir(folder)), "a map written without the library")

shutil.copy2(library, os.path.join(folder, "libtarvin-maps.so"))
run = subprocess.run([program] + runs["occultation"], capture_output=True, text=True, env=env, cwd=folder)
check(run.returncode == 0 and os.path.getsize(os.path.join(folder, "o.svg")) > 0,
      f"--map with the library beside: exit {run.returncode}, {run.stderr!r}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failure(s)" if failures else "the maps load only with --map, and their absence is told")
sys.exit(1 if failures else 0)
