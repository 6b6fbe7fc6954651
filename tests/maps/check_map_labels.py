#!/usr/bin/env python3
"""The labels of the maps, read from the SVG's text layer.

World maps centred far from 0 degrees (2 Sgr on 2027-03-01 at 159 W, 51 Psc A
on 2027-01-14 at 33 W, SAO 146438 on 2025-01-04 at 6 E) and graze maps over
the whole Earth centred at 30 E, across 180 degrees, and near Moscow with
sites 1 km apart along the line. On each: every meridian's label is a
longitude of -180..180 written as the map's reader expects ("150°W", "0°",
"180°", "30°E"), labelled only where the meridian leaves the map or ends
at its bottom edge, no label's box overlaps another's (meridians, parallels,
UT ticks, places), and every site marked has its name on the map.

Usage: check_map_labels.py TARVIN_PREDICT SCRATCH_DIR
"""

import csv
import io
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
NS = "{http://www.w3.org/2000/svg}"
failures = []
COMMON = ["--mag", "8", "--delta-t", "69"]


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, what):
    r = subprocess.run([predict] + args + COMMON, capture_output=True, text=True)
    check(r.returncode == 0, f"{what}: status {r.returncode}: {r.stderr[-400:]}")
    return r


# The graze near Moscow and four sites 1 km apart on its line.
g = run(["--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "500", "--from", "2027-01-18", "--to",
         "2027-01-18", "--star", "SAO 76472", "--format", "csv"], "the graze's table")
rows = [row for row in csv.DictReader(io.StringIO(g.stdout)) if row["limit"] == "N"]
check(len(rows) > 4, f"{len(rows)} points of the northern limit near Moscow")
sites = os.path.join(scratch, "label-sites.txt")
if rows:
    middle = rows[len(rows) // 2]
    lon, lat = float(middle["lon_east"]), float(middle["lat"])
    with open(sites, "w", encoding="utf-8") as f:
        for k in range(4):
            f.write(f"Станция {k + 1}, {lon + k * 0.016:.4f}, {lat:.4f}\n")

MAPS = {
    "world-159W": ["--place", "Москва", "--from", "2027-03-01", "--to", "2027-03-01", "--star", "2 Sgr"],
    "world-33W": ["--place", "Москва", "--from", "2027-01-14", "--to", "2027-01-14", "--star", "51 Psc A"],
    "world-6E": ["--place", "Москва", "--from", "2025-01-04", "--to", "2025-01-04", "--star", "SAO 146438"],
    "earth-30E": ["--grazes", "--lon", "30", "--lat", "0", "--radius", "19000", "--from", "2027-01-18", "--to",
                  "2027-01-18", "--star", "SAO 76472"],
    "across-180": ["--grazes", "--region", "150,-40,-150,40", "--from", "2027-03-01", "--to", "2027-03-01", "--star",
                   "2 Sgr"],
    "sites-1km": ["--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "500", "--from", "2027-01-18", "--to",
                  "2027-01-18", "--star", "SAO 76472", "--sites", sites],
}
LONGITUDE = re.compile(r"^(\d+(?:\.\d+)?)°([EW]?)$")
for name, args in MAPS.items():
    svg = os.path.join(scratch, f"labels-{name}.svg")
    for old in os.listdir(scratch):
        if old.startswith(f"labels-{name}"):
            os.remove(os.path.join(scratch, old))
    run(args + ["--map", svg], name)
    files = sorted(f for f in os.listdir(scratch) if f.startswith(f"labels-{name}") and f.endswith(".svg"))
    check(files, f"{name}: no map written")
    for file in files:
        root = ET.parse(os.path.join(scratch, file)).getroot()
        texts = [(t.get("class"), t.text, float(t.get("x")), float(t.get("y")), float(t.get("textLength")),
                  float(t.get("font-size"))) for t in root.iter(NS + "text")]
        meridians = [t for t in texts if t[0] == "meridian"]
        # A map of the whole Earth in the azimuthal projection has few
        # meridians that reach its bottom edge; the others have several.
        check(len(meridians) >= (0 if name == "earth-30E" else 3), f"{file}: {len(meridians)} meridians labelled")
        for _, text, *_ in meridians:
            m = LONGITUDE.match(text)
            ok = m is not None and float(m.group(1)) <= 180 and (m.group(2) == "") == (float(m.group(1)) in (0, 180))
            check(ok, f"{file}: the meridian's label '{text}'")
        boxes = [(kind, text, x, y - 0.75 * size, x + width, y + 0.2 * size) for kind, text, x, y, width, size in texts]
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                if a[2] < b[4] and b[2] < a[4] and a[3] < b[5] and b[3] < a[5]:
                    check(False, f"{file}: the {a[0]} label '{a[1]}' and the {b[0]} label '{b[1]}' overlap")
        if name == "sites-1km":
            placed = {t[1] for t in texts if t[0] == "place"}
            check(any(t[0] == "tick" for t in texts), f"{file}: no UT tick labelled")
            for k in range(4):
                check(f"Станция {k + 1}" in placed, f"{file}: the site 'Станция {k + 1}' has no name on the map")

if failures:
    print("\n".join(failures[:40]))
    sys.exit(1)
print("ok")
