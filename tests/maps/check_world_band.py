#!/usr/bin/env python3
"""The world map's band against the tables of a grid of places.

Three occultations whose bands are hard to draw: 51 Psc A on 2027-01-14
(its band runs over the north pole and across the map's edge), 2 Sgr on
2027-03-01 (across 180 degrees, its ends on the Earth's limb) and Saturn on
2025-01-04 (a planet's centre). For each, the table of a grid of places is
computed by the ordinary run, and the map is drawn as SVG and PNG. Each
place is put on the page by PROJ's own tool `proj` in the projection the
map names, scaled to the globe's outline as the SVG draws it. Then:

- a place whose table lists both the disappearance and the reappearance
  by the sky at each (--per-event: the Moon above 5 degrees and the Sun
  below -5.7 at both, and so between them) lies on a pixel
  of the band's part seen in darkness;
- a place whose table, with the Sun anywhere and the Moon anywhere above
  the horizon, lists both lies on a pixel of the band (either shade);
- a place whose table lists nothing even so, and whose grid neighbours'
  list nothing either, lies on no pixel of the band;
- the middle of each shaded piece of the band, taken back to the Earth by
  `proj -I`, is a place whose table lists the event.

Usage: check_world_band.py TARVIN_PREDICT SCRATCH_DIR
"""

import csv
import io
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
NS = "{http://www.w3.org/2000/svg}"
failures = []

VISIBLE = (252, 199, 127)  # the part seen in darkness, rgb(99%,78%,50%)
BAND = (214, 219, 245)  # the band with the Moon up, rgb(84%,86%,96%)

# star, day, grid: latitudes and longitudes (degrees east), a place every step.
CASES = [
    ("51 Psc A", "2027-01-14", range(30, 90, 4), range(-180, 180, 10)),
    ("2 Sgr", "2027-03-01", range(-40, 44, 4), range(80, 320, 8)),
    ("Saturn", "2025-01-04", range(-10, 84, 4), range(-110, 90, 8)),
]
COMMON = ["--mag", "8", "--delta-t", "69"]
# Each contact listed by the Moon and the Sun at its own moment: both
# listed, the moments between them are under the same sky.
PER_EVENT = ["--per-event"]


def check(ok, what):
    if not ok:
        failures.append(what)


def listed(sites, star, day, extra):
    """The places whose table has both a D and an R row with the Moon above the
    horizon, and those with any row."""
    r = subprocess.run([predict, "--sites", sites, "--from", day, "--to", day, "--star", star, "--format", "csv"] +
                       COMMON + extra, capture_output=True, text=True)
    check(r.returncode == 0, f"{star}: the table run: status {r.returncode}: {r.stderr}")
    kinds = {}
    for row in csv.DictReader(io.StringIO(r.stdout)):
        kinds.setdefault(row["place"], set())
        if float(row["moon_alt"]) > 0:
            kinds[row["place"]].add(row["event"])
    return {p for p, k in kinds.items() if {"D", "R"} <= k}, set(kinds)


def vertices(d):
    numbers = list(map(float, re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", d)))
    return list(zip(numbers[0::2], numbers[1::2]))


def near(pixel, x, y, colour, radius=4):
    """Whether a pixel of the colour lies within `radius` (shores and lines are drawn over the band)."""
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            c = pixel(int(round(x)) + dx, int(round(y)) + dy)
            if all(abs(a - b) <= 3 for a, b in zip(c, colour)):
                return True
    return False


for star, day, lats, lons in CASES:
    tag = star.replace(" ", "_")
    grid = {(lon, lat): f"g{lon}_{lat}" for lat in lats for lon in lons}
    sites = os.path.join(scratch, f"band-grid-{tag}.txt")
    with open(sites, "w", encoding="utf-8") as f:
        for (lon, lat), name in grid.items():
            f.write(f"{name}, {((lon + 180) % 360) - 180}, {lat}\n")
    dark, _ = listed(sites, star, day, PER_EVENT)
    up, anything = listed(sites, star, day, PER_EVENT + ["--sun-altitude", "90", "--min-altitude", "0"])
    check(len(dark) >= 10 and len(up) >= 20, f"{star}: the grid's tables list {len(dark)} and {len(up)} places")

    svg, png = (os.path.join(scratch, f"band-{tag}.{ext}") for ext in ("svg", "png"))
    for path in (svg, png):
        r = subprocess.run([predict, "--lon", "0", "--lat", "-85", "--from", day, "--to", day, "--star", star, "--map", path] + COMMON,
                           capture_output=True, text=True)
        check(r.returncode == 0 and os.path.exists(path), f"{star}: the map {path}: status {r.returncode}: {r.stderr}")
    if failures:
        continue
    root = ET.parse(svg).getroot()
    lon0 = float(re.search(r"\+proj=robin \+lon_0=(-?\d+)", root.find(NS + "desc").text).group(1))
    paths = list(root.iter(NS + "path"))
    globe = [vertices(p.get("d")) for p in paths if "fill:rgb(96%,97%,100%)" in p.get("style", "")]
    legend = [vertices(p.get("d")) for p in paths if "fill:rgb(100%,100%,100%);fill-opacity:0.9" in p.get("style", "")]
    check(len(globe) == 1 and len(legend) == 1, f"{star}: {len(globe)} outlines of the globe, {len(legend)} legends")
    if len(globe) != 1 or len(legend) != 1:
        continue
    gx, gy = [x for x, _ in globe[0]], [y for _, y in globe[0]]
    lx, ly = [x for x, _ in legend[0]], [y for _, y in legend[0]]
    # The labels' boxes (the SVG's text layer), whose halos lie over the band.
    labels = [(float(t.get("x")), float(t.get("y")), float(t.get("textLength")), float(t.get("font-size")))
              for t in root.iter(NS + "text")]
    out = subprocess.run(["proj", "-f", "%.3f", "+proj=robin", f"+lon_0={lon0}", "+ellps=WGS84"],
                         input=f"{lon0 + 179.999} 0\n{lon0} 90\n", capture_output=True, text=True, check=True).stdout
    (xmax, _), (_, ymax) = [tuple(map(float, line.split())) for line in out.splitlines()]
    places = list(grid)
    out = subprocess.run(["proj", "-f", "%.3f", "+proj=robin", f"+lon_0={lon0}", "+ellps=WGS84"],
                         input="".join(f"{lon0 + ((lon - lon0 + 180) % 360) - 180} {lat}\n" for lon, lat in places),
                         capture_output=True, text=True, check=True).stdout
    metres = [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]
    width, height, pixel = read_png(png)
    checked = {"dark": 0, "up": 0, "out": 0}
    for (lon, lat), (X, Y) in zip(places, metres):
        x = min(gx) + (X + xmax) / (2 * xmax) * (max(gx) - min(gx))
        y = min(gy) + (ymax - Y) / (2 * ymax) * (max(gy) - min(gy))
        if min(lx) - 4 <= x <= max(lx) + 4 and min(ly) - 4 <= y <= max(ly) + 4:
            continue  # under the legend
        if any(tx - 6 <= x <= tx + tw + 6 and ty - size - 6 <= y <= ty + 6 for tx, ty, tw, size in labels):
            continue  # under a label
        if not (3 <= x < width - 3 and 3 <= y < height - 3):
            continue
        name = grid[(lon, lat)]
        where = f"{star}: {name} ({x:.0f}, {y:.0f})"
        if name in dark:
            checked["dark"] += 1
            check(near(pixel, x, y, VISIBLE), f"{where}: its table lists the event in darkness, the map does not shade it")
        if name in up:
            checked["up"] += 1
            check(near(pixel, x, y, VISIBLE) or near(pixel, x, y, BAND),
                  f"{where}: its table lists the event with the Moon up, the map has no band there")
        neighbours = [grid.get((lon + a * (lons.step), lat + b * lats.step)) for a in (-1, 0, 1) for b in (-1, 0, 1)]
        if all(n is not None and n not in anything for n in neighbours):
            checked["out"] += 1
            check(not near(pixel, x, y, VISIBLE) and not near(pixel, x, y, BAND),
                  f"{where}: no table round it lists the event, the map shades it")
    check(min(checked.values()) >= 5, f"{star}: too few places checked: {checked}")

    # The other way round: the middle of each shaded piece of the band (a
    # run of its cells across it), taken back to the Earth by `proj -I`, is
    # a place whose table lists the event: no spike or streak reaches where
    # it is not seen.
    pieces = [vertices(sub) for p in paths if re.search(r"fill:rgb\((99%,78%,50%|84%,86%,96%)\)", p.get("style", ""))
              for sub in p.get("d").split("M")[1:]]
    middles = []
    for v in pieces:
        area = abs(sum(x1 * y2 - x2 * y1 for (x1, y1), (x2, y2) in zip(v, v[1:] + v[:1]))) / 2
        # Slivers of a pixel (the band's tips on the limb) have no inside to
        # speak of; a piece closed along a pole's line is not a row.
        if len(v) < 4 or area < 2 or any(abs(y - min(gy)) < 1 or abs(y - max(gy)) < 1 for _, y in v):
            continue
        # A piece is a row of the band's cells across it (its vertices one
        # row's points there and the next row's back) or a part of a cell:
        # the middle between a vertex a quarter of the way round and the one
        # opposite lies inside it.
        q = len(v) // 4
        x, y = (v[q][0] + v[-1 - q][0]) / 2, (v[q][1] + v[-1 - q][1]) / 2
        if min(lx) <= x <= max(lx) and min(ly) <= y <= max(ly):
            continue  # the legend's swatch
        if min(gx) < x < max(gx) and min(gy) < y < max(gy):
            middles.append(((x - min(gx)) / (max(gx) - min(gx)) * 2 * xmax - xmax,
                            ymax - (y - min(gy)) / (max(gy) - min(gy)) * 2 * ymax))
    middles = middles[::max(1, len(middles) // 300)]
    out = subprocess.run(["proj", "-I", "-f", "%.5f", "+proj=robin", f"+lon_0={lon0}", "+ellps=WGS84"],
                         input="".join(f"{X} {Y}\n" for X, Y in middles), capture_output=True, text=True).stdout
    back = [line.split() for line in out.splitlines()]
    back = [(float(a), float(b)) for a, b in back if a != "*" and b != "*"]
    pieces_sites = os.path.join(scratch, f"band-pieces-{tag}.txt")
    with open(pieces_sites, "w", encoding="utf-8") as f:
        for i, (lon, lat) in enumerate(back):
            f.write(f"p{i}, {lon}, {lat}\n")
    _, seen = listed(pieces_sites, star, day, PER_EVENT + ["--sun-altitude", "90", "--min-altitude", "0"])
    missing = [f"p{i} {lon:.2f} {lat:.2f}" for i, (lon, lat) in enumerate(back) if f"p{i}" not in seen]
    check(len(back) >= 50, f"{star}: {len(back)} pieces of the band checked")
    check(not missing, f"{star}: pieces of the band where no table lists the event: {missing[:10]}")
    print(f"{star}: {checked}")

# A planet's map names the zone where its disc is partly hidden; --planets
# alone maps the planets of the period; --planets-only takes no star.
saturn = os.path.join(scratch, "band-Saturn.svg")
if os.path.exists(saturn):
    root = ET.parse(saturn).getroot()
    check("Сатурн" in root.find(NS + "title").text, "Saturn's map is not titled with its name")
    check("диск закрыт не весь" in root.find(NS + "desc").text, "Saturn's map has no zone of its partly hidden disc")
planets = os.path.join(scratch, "band-planets.svg")
r = subprocess.run([predict, "--place", "Москва", "--from", "2025-01-04", "--to", "2025-01-04", "--planets", "--map",
                    planets] + COMMON, capture_output=True, text=True)
check(r.returncode == 0 and "Сатурн" in r.stderr and os.path.exists(planets), f"--planets --map: {r.stderr}")
r = subprocess.run([predict, "--place", "Москва", "--from", "2025-01-04", "--to", "2025-01-04", "--planets-only",
                    "--star", "2 Sgr", "--map", planets] + COMMON, capture_output=True, text=True)
check(r.returncode == 2 and "not a planet" in r.stderr, f"--planets-only with a star: status {r.returncode}")

if failures:
    print("\n".join(failures[:40]))
    sys.exit(1)
print("ok")
