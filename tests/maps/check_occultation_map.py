#!/usr/bin/env python3
"""The visibility map of an occultation read back as a user's programs read it.

tarvin-predict --map draws SAO 76472 on 2027-01-18 (Moscow's table lists its
disappearance and reappearance: the place's own contact search) and SAO 146389
on 2027-01-12 (Moscow's table does not list it: the Sun is up; it does when
the Sun may be). The SVG is parsed as XML: its
title names the star and the date, its description the legend's entries. The
places' marks lie where PROJ's own tool `proj` puts them in the Robinson
projection that the description names (up to the page's scale and offset,
fitted here; within a pixel); Moscow's mark is inside a polygon of the band
shaded as seen in darkness for the first star and outside them for the
second, and inside the band for both; the northern limit that --grazes lists near Moscow lies
within two pixels of the limit line drawn. The PNG is checked by its chunks
and its size.

Usage: check_occultation_map.py TARVIN_PREDICT SCRATCH_DIR
"""

import csv
import io
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
failures = []
NS = "{http://www.w3.org/2000/svg}"


def check(ok, what):
    if not ok:
        failures.append(what)


SITES = {"Москва": (37.5667, 55.75), "Кейптаун": (18.42, -33.92), "Токио": (139.69, 35.69),
         "Буэнос-Айрес": (-58.38, -34.60)}
sites = os.path.join(scratch, "world-sites.txt")
with open(sites, "w", encoding="utf-8") as f:
    for name, (lon, lat) in SITES.items():
        f.write(f"{name}, {lon}, {lat}\n")
COMMON = ["--mag", "8", "--delta-t", "69"]
EVENTS = {"SAO 76472": "2027-01-18", "SAO 146389": "2027-01-12"}

# Moscow's own table: the first star occulted there in darkness, the second
# only in daylight (its table lists it when the Sun may stand up to 30
# degrees high and the Moon anywhere above the horizon).
listed, occulted = {}, {}
for star, day in EVENTS.items():
    for filters, found in (([], listed), (["--sun-altitude", "30", "--min-altitude", "0"], occulted)):
        r = subprocess.run([predict, "--lon", "37.5667", "--lat", "55.75", "--from", day, "--to", day, "--star", star,
                            "--format", "csv"] + COMMON + filters, capture_output=True, text=True)
        found[star] = any(row["event"] in ("D", "R") for row in csv.DictReader(io.StringIO(r.stdout)))
check(listed == {"SAO 76472": True, "SAO 146389": False}, f"Moscow's table lists {listed}")
check(occulted == {"SAO 76472": True, "SAO 146389": True}, f"Moscow's table in daylight lists {occulted}")


def vertices(d):
    numbers = list(map(float, re.findall(r"-?\d+(?:\.\d+)?", d)))
    return list(zip(numbers[0::2], numbers[1::2]))


def colour(path, what):
    m = re.search(what + r":(rgb\([^)]*\))", path.get("style", ""))
    return m.group(1) if m else None


def inside(point, polygon):
    x, y = point
    hit = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def segment_distance(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    t = 0 if dx == dy == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((ax + t * dx - px)**2 + (ay + t * dy - py)**2)**0.5


VISIBLE, BAND, LIMIT, PLACE = "rgb(99%,78%,50%)", "rgb(84%,86%,96%)", "rgb(80%,10%,10%)", "rgb(10%,30%,75%)"
for star, day in EVENTS.items():
    svg = os.path.join(scratch, f"world-{star.replace(' ', '_')}.svg")
    r = subprocess.run([predict, "--sites", sites, "--from", day, "--to", day, "--star", star, "--map", svg] + COMMON,
                       capture_output=True, text=True)
    check(r.returncode == 0 and svg in r.stderr, f"{star}: status {r.returncode}: {r.stderr}")
    if r.returncode != 0:
        continue
    root = ET.parse(svg).getroot()
    title = root.find(NS + "title").text
    check(star in title and day in title and "эталонный метод" in title, f"{star}: title {title}")
    desc = root.find(NS + "desc").text
    for entry in ("покрытие видно в темноте", "северная и южная границы", "Луна на горизонте",
                  "Солнце на −6° и −12°", "центральная линия, UT"):
        check(entry in desc, f"{star}: the legend lacks '{entry}'")
    m = re.search(r"\+proj=robin \+lon_0=(-?\d+)", desc)
    check(m is not None, f"{star}: no projection in the description")
    if not m:
        continue
    paths = list(root.iter(NS + "path"))
    marks = []
    for p in paths:
        if colour(p, "fill") == PLACE:
            v = vertices(p.get("d"))
            xs, ys = [x for x, _ in v], [y for _, y in v]
            marks.append(((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2))
    marks = marks[:len(SITES)]  # the legend's mark comes last
    out = subprocess.run(["proj", "-f", "%.3f", "+proj=robin", f"+lon_0={m.group(1)}", "+ellps=WGS84"],
                         input="".join(f"{lon} {lat}\n" for lon, lat in SITES.values()), capture_output=True,
                         text=True, check=True).stdout
    metres = [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]
    check(len(marks) == len(SITES), f"{star}: {len(marks)} marks for {len(SITES)} places")
    if len(marks) != len(SITES):
        continue
    # x = a + s X, y = b - s Y from the marks, by least squares.
    n = len(marks)
    sx, sy = sum(X for X, _ in metres), sum(Y for _, Y in metres)
    sxx = sum(X * X + Y * Y for X, Y in metres)
    ra, rb = sum(x for x, _ in marks), sum(y for _, y in marks)
    rs = sum(X * x - Y * y for (X, Y), (x, y) in zip(metres, marks))
    s = (rs - sx * ra / n + sy * rb / n) / (sxx - (sx * sx + sy * sy) / n)
    a, b = (ra - s * sx) / n, (rb + s * sy) / n
    worst = max(((a + s * X - x)**2 + (b - s * Y - y)**2)**0.5 for (X, Y), (x, y) in zip(metres, marks))
    check(worst < 1.0, f"{star}: a place's mark lies {worst:.2f} px from where PROJ puts it")
    moscow = marks[0]
    visible = [vertices(p.get("d")) for p in paths if colour(p, "fill") == VISIBLE]
    band = visible + [vertices(p.get("d")) for p in paths if colour(p, "fill") == BAND]
    legend_swatches = 1  # each colour's swatch in the legend is a rectangle
    check(len(band) > 2 * legend_swatches, f"{star}: {len(band)} polygons of the band")
    if listed.get(star):
        check(any(inside(moscow, poly) for poly in visible),
              f"{star}: Moscow, whose table lists the event, is outside the band's part seen in darkness")
        # The northern limit near Moscow as --grazes lists it, on the line drawn.
        g = subprocess.run([predict, "--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "800", "--from",
                            day, "--to", day, "--star", star, "--format", "csv"] + COMMON,
                           capture_output=True, text=True)
        rows = [row for row in csv.DictReader(io.StringIO(g.stdout)) if row["limit"] == "N"]
        check(len(rows) >= 5, f"{star}: --grazes lists {len(rows)} points of the northern limit")
        out = subprocess.run(["proj", "-f", "%.3f", "+proj=robin", f"+lon_0={m.group(1)}", "+ellps=WGS84"],
                             input="".join(f"{row['lon_east']} {row['lat']}\n" for row in rows),
                             capture_output=True, text=True, check=True).stdout
        limit_px = [(a + s * X, b - s * Y) for X, Y in
                    (tuple(map(float, line.split())) for line in out.splitlines() if line.strip())]
        drawn = [vertices(p.get("d")) for p in paths if colour(p, "stroke") == LIMIT]
        for q in limit_px:
            near = min((segment_distance(q, u, w) for line in drawn for u, w in zip(line, line[1:])), default=1e9)
            check(near < 2.0, f"{star}: a point of the northern limit lies {near:.2f} px from the line drawn")
    else:
        check(not any(inside(moscow, poly) for poly in visible),
              f"{star}: Moscow, whose table does not list the event, is inside the band's part seen in darkness")
    check(any(inside(moscow, poly) for poly in band) == occulted[star],
          f"{star}: Moscow inside the band is not what its table in daylight says ({occulted[star]})")

# The PNG: its chunks' CRCs and its size.
png = os.path.join(scratch, "world.png")
r = subprocess.run([predict, "--sites", sites, "--from", "2027-01-18", "--to", "2027-01-18", "--star", "SAO 76472",
                    "--map", png] + COMMON, capture_output=True, text=True)
check(r.returncode == 0, f"png: status {r.returncode}: {r.stderr}")
with open(png, "rb") as f:
    data = f.read()
check(data[:8] == b"\x89PNG\r\n\x1a\n", "the PNG's signature")
pos, idat, size = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    check(zlib.crc32(kind + body) == struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0], f"CRC {kind}")
    if kind == b"IHDR":
        size = struct.unpack(">II", body[:8])
        depth, colour_type = body[8], body[9]
        check(depth == 8 and colour_type in (2, 6), f"PNG depth {depth} colour type {colour_type}")
        bpp = 4 if colour_type == 6 else 3
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
check(size == (1100, 640), f"the PNG is {size}")
check(len(zlib.decompress(idat)) == 640 * (1100 * bpp + 1), "the PNG's pixels do not fill its size")

# A star the Moon does not pass in the period: no map, said so.
r = subprocess.run([predict, "--sites", sites, "--from", "2027-01-18", "--to", "2027-01-18", "--star", "SAO 146389",
                    "--map", os.path.join(scratch, "none.svg")] + COMMON, capture_output=True, text=True)
check(r.returncode == 1 and "no map" in r.stderr, f"no occultation: status {r.returncode}: {r.stderr}")
r = subprocess.run([predict, "--sites", sites, "--from", "2027-01-18", "--to", "2027-01-18", "--map",
                    os.path.join(scratch, "nostar.svg")] + COMMON, capture_output=True, text=True)
check(r.returncode == 2 and "--star" in r.stderr, f"no --star: status {r.returncode}: {r.stderr}")
r = subprocess.run([predict, "--sites", sites, "--from", "2027-01-18", "--to", "2027-01-18", "--star", "SAO 76472",
                    "--format", "csv", "--map", os.path.join(scratch, "csv.svg")] + COMMON, capture_output=True, text=True)
check(r.returncode == 2 and "--format do not go" in r.stderr, f"--map with --format: status {r.returncode}: {r.stderr}")
r = subprocess.run([predict, "--sites", sites, "--from", "2027-01-18", "--to", "2027-01-18", "--star", "SAO 76472",
                    "--map", os.path.join(scratch, "no-such-folder", "m.svg")] + COMMON, capture_output=True, text=True)
check(r.returncode == 1 and "cannot write the map" in r.stderr, f"unwritable map: status {r.returncode}: {r.stderr}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
