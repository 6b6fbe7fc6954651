#!/usr/bin/env python3
"""The graze map of a region given as a circle, where the circle is hard.

A circle of 2,000 km round the north pole (37 Aqr's northern limit of
2027-01-11 crosses it) and one of 20,000 km round Moscow (nearly the whole
Earth; SAO 76472's limits of 2027-01-18). In each SVG the projection that
the description names is centred on the circle's centre, and the region's
edge is drawn whole: its vertices lie on one circle (the azimuthal
projection centred on the circle's centre draws it round) whose middle is
the middle of the map's frame.

Usage: check_region_map.py TARVIN_PREDICT SCRATCH_DIR
"""

import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
NS = "{http://www.w3.org/2000/svg}"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def vertices(d):
    numbers = list(map(float, re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", d)))
    return list(zip(numbers[0::2], numbers[1::2]))


CASES = [
    ("pole", ["--lat", "90", "--lon", "0", "--radius", "2000", "--from", "2027-01-11", "--to", "2027-01-11", "--star",
              "37 Aqr"], "+lat_0=90.0000 +lon_0=0.0000"),
    ("earth", ["--lat", "55.7558", "--lon", "37.6173", "--radius", "20000", "--from", "2027-01-18", "--to",
               "2027-01-18", "--star", "SAO 76472"], "+lat_0=55.7558 +lon_0=37.6173"),
]
for name, args, centre in CASES:
    svg = os.path.join(scratch, f"region-{name}.svg")
    r = subprocess.run([predict, "--grazes"] + args + ["--mag", "8", "--delta-t", "69", "--map", svg],
                       capture_output=True, text=True)
    written = sorted(f for f in os.listdir(scratch) if re.fullmatch(f"region-{name}(-\\d+)?\\.svg", f))
    check(r.returncode == 0 and written, f"{name}: status {r.returncode}: {r.stderr[-300:]}")
    for file in written:
        root = ET.parse(os.path.join(scratch, file)).getroot()
        desc = root.find(NS + "desc").text
        check(centre in desc, f"{file}: the projection is not centred on the circle: {desc}")
        paths = list(root.iter(NS + "path"))
        edges = [vertices(p.get("d")) for p in paths if "stroke:rgb(35%,35%,35%)" in p.get("style", "")]
        edges = [v for v in edges if len(v) > 100]  # the legend's sample is a short line
        frames = [vertices(p.get("d")) for p in paths if "stroke:rgb(20%,20%,20%)" in p.get("style", "")]
        check(len(edges) == 1 and frames, f"{file}: {len(edges)} region edges, {len(frames)} frames")
        if len(edges) != 1 or not frames:
            continue
        v = edges[0]
        cx, cy = sum(x for x, _ in v) / len(v), sum(y for _, y in v) / len(v)
        radii = [math.hypot(x - cx, y - cy) for x, y in v]
        check((max(radii) - min(radii)) / (sum(radii) / len(radii)) < 0.01,
              f"{file}: the region's edge is no circle: radii {min(radii):.1f} to {max(radii):.1f} px")
        fx, fy = [x for x, _ in frames[0]], [y for _, y in frames[0]]
        check(abs(cx - (min(fx) + max(fx)) / 2) < 1 and abs(cy - (min(fy) + max(fy)) / 2) < 1,
              f"{file}: the circle's middle ({cx:.1f}, {cy:.1f}) is not the frame's")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
