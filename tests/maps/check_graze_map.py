#!/usr/bin/env python3
"""The map of a known graze read back as a user's programs read it.

tarvin-predict --grazes --map draws the northern limit of SAO 76472 on
2027-01-18 within 500 km of Moscow. The SVG is parsed as XML: its title names
the star and the date, its description the legend's entries, and the limit
line is a path whose vertices lie where PROJ's own command-line tool `proj`
puts the csv's points in the Lambert azimuthal projection of the region (up to
the page's scale and offset, fitted here; within a pixel), with the sites'
marks at their projected places too. The PNG of the same map is decoded here
(zlib and PNG's filters) and has the limit's colour at those pixels and not
beside them; a map over western Europe has GSHHG's shore within two pixels of
known capes and none at points of open sea. Usage errors of --map are refused.

Usage: check_graze_map.py TARVIN_PREDICT SCRATCH_DIR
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
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


CENTRE = (37.6173, 55.7558)
RUN = ["--grazes", "--lon", str(CENTRE[0]), "--lat", str(CENTRE[1]), "--radius", "500", "--from", "2027-01-18",
       "--to", "2027-01-18", "--mag", "8", "--delta-t", "69", "--star", "SAO 76472", "--format", "csv"]
SITES = {"Москва": (37.62, 55.75), "Ярославль": (39.87, 57.63)}
sites = os.path.join(scratch, "map-sites.txt")
with open(sites, "w", encoding="utf-8") as f:
    for name, (lon, lat) in SITES.items():
        f.write(f"{name}, {lon}, {lat}\n")

svg = os.path.join(scratch, "graze-map.svg")
png = os.path.join(scratch, "graze-map.png")
runs = {}
for target in (svg, png):
    if os.path.exists(target):
        os.remove(target)
    r = subprocess.run([predict] + RUN + ["--map", target, "--sites", sites], capture_output=True, text=True)
    runs[target] = r
    check(r.returncode == 0, f"--map {target}: status {r.returncode}: {r.stderr}")
    check(target in r.stderr, f"--map {target}: the file is not named on standard error: {r.stderr}")
rows = [row for row in csv.DictReader(io.StringIO(runs[svg].stdout)) if row["limit"] == "N"]
check(len(rows) >= 10, f"the run lists {len(rows)} points of the northern limit")
if failures:
    print("\n".join(failures))
    sys.exit(1)

# The points of the line in the projection, by PROJ's command-line tool.
projected = subprocess.run(
    ["proj", "-f", "%.3f", "+proj=laea", f"+lat_0={CENTRE[1]}", f"+lon_0={CENTRE[0]}", "+ellps=WGS84"],
    input="".join(f"{r['lon_east']} {r['lat']}\n" for r in rows) +
    "".join(f"{lon} {lat}\n" for lon, lat in SITES.values()),
    capture_output=True, text=True, check=True).stdout.split("\n")
metres = [tuple(map(float, line.split())) for line in projected if line.strip()]
line_m, sites_m = metres[:len(rows)], metres[len(rows):]

# --- SVG ---
tree = ET.parse(svg)
NS = "{http://www.w3.org/2000/svg}"
root = tree.getroot()
check(root.tag == NS + "svg", f"the root is {root.tag}")
check(root.get("viewBox") == "0 0 900 700", f"viewBox {root.get('viewBox')}")
title = root.find(NS + "title")
check(title is not None and "SAO 76472" in title.text and "2027-01-18" in title.text and "северная" in title.text,
      f"title {title.text if title is not None else None}")
desc = root.find(NS + "desc")
for entry in ("северная граница покрытия", "сторона покрытия", "UT вдоль границы", "пункты наблюдения"):
    check(desc is not None and entry in desc.text, f"the legend lacks '{entry}'")


def vertices(d):
    numbers = list(map(float, re.findall(r"-?\d+(?:\.\d+)?", d)))
    return list(zip(numbers[0::2], numbers[1::2]))


def stroke(path):
    m = re.search(r"stroke:(rgb\([^)]*\))", path.get("style", ""))
    return m.group(1) if m else None


def fill(path):
    m = re.search(r"fill:(rgb\([^)]*\))", path.get("style", ""))
    return m.group(1) if m else None


paths = list(root.iter(NS + "path"))
limit_paths = [p for p in paths if stroke(p) == "rgb(80%,10%,10%)"]
check(limit_paths, "no path in the limit's colour")
line_px = max((vertices(p.get("d")) for p in limit_paths), key=len) if limit_paths else []
check(len(line_px) == len(rows), f"the line has {len(line_px)} vertices for {len(rows)} points")

# The page's scale and offset, fitted by least squares: x = a + s X, y = b - s Y.
n = len(line_px)
if n == len(rows) and n >= 3:
    # Normal equations of the three unknowns (a, b, s).
    sx = sum(X for X, _ in line_m)
    sy = sum(Y for _, Y in line_m)
    sxx = sum(X * X + Y * Y for X, Y in line_m)
    rhs_s = sum(X * px - Y * py for (X, Y), (px, py) in zip(line_m, line_px))
    rhs_a = sum(px for px, _ in line_px)
    rhs_b = sum(py for _, py in line_px)
    # [n 0 sx; 0 n -sy; sx -sy sxx] [a b s] = [rhs_a rhs_b rhs_s]
    s = (rhs_s - sx * rhs_a / n + sy * rhs_b / n) / (sxx - (sx * sx + sy * sy) / n)
    a = (rhs_a - s * sx) / n
    b = (rhs_b + s * sy) / n
    worst = max(((a + s * X - px)**2 + (b - s * Y - py)**2)**0.5 for (X, Y), (px, py) in zip(line_m, line_px))
    check(worst < 1.0, f"a vertex of the line lies {worst:.2f} px from where PROJ puts its point")
    # The region's 1000 km across in the page's 616 px of height, at most.
    check(0.4e-3 < s < 0.62e-3, f"the page's scale is {s * 1000:.3f} px a km")

    def page(X, Y):
        return a + s * X, b - s * Y

    # The sites' marks: paths filled with the places' colour, centred on their points.
    marks = []
    for p in paths:
        if fill(p) == "rgb(10%,30%,75%)":
            v = vertices(p.get("d"))
            xs, ys = [x for x, _ in v], [y for _, y in v]
            marks.append(((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2))
    for (name, _), (X, Y) in zip(SITES.items(), sites_m):
        px, py = page(X, Y)
        near = min((((mx - px)**2 + (my - py)**2)**0.5 for mx, my in marks), default=1e9)
        check(near < 1.0, f"the mark of {name} lies {near:.2f} px from its projected place")

# --- PNG ---
try:
    width, height, pixel = read_png(png)
except ValueError as e:
    print(e)
    sys.exit(1)
check((width, height) == (900, 700), f"the PNG is {width} x {height}")


def reddish(x, y):
    r, g, b = pixel(x, y)
    return r > 150 and g < 110 and b < 110


if n == len(rows) and n >= 3:
    for k in range(1, n - 1, max(1, n // 6)):
        px, py = page(*line_m[k])
        check(any(reddish(px + dx, py + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
              f"no limit pixel at the projected point {k} ({px:.1f}, {py:.1f}): {pixel(px, py)}")
        # Forty pixels off the line, on the side away from the occultation, nothing of it.
        check(not reddish(px, py - 40), f"a limit pixel 40 px above point {k}")

# --- shores ---
# The map of a southern limit over western Europe: GSHHG's shore in its
# pixels at known capes, and none at points of open sea.
def fit_page(metres, pixels):
    """x = a + s X, y = b - s Y by least squares; and the largest residual."""
    n = len(metres)
    sx, sy = sum(X for X, _ in metres), sum(Y for _, Y in metres)
    sxx = sum(X * X + Y * Y for X, Y in metres)
    ra, rb = sum(x for x, _ in pixels), sum(y for _, y in pixels)
    rs = sum(X * x - Y * y for (X, Y), (x, y) in zip(metres, pixels))
    s = (rs - sx * ra / n + sy * rb / n) / (sxx - (sx * sx + sy * sy) / n)
    a, b = (ra - s * sx) / n, (rb + s * sy) / n
    worst = max(((a + s * X - x)**2 + (b - s * Y - y)**2)**0.5 for (X, Y), (x, y) in zip(metres, pixels))
    return a, b, s, worst


def projected_points(points, lat0, lon0):
    out = subprocess.run(["proj", "-f", "%.3f", "+proj=laea", f"+lat_0={lat0}", f"+lon_0={lon0}", "+ellps=WGS84"],
                         input="".join(f"{lon} {lat}\n" for lon, lat in points), capture_output=True, text=True,
                         check=True).stdout
    return [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]


EUROPE = ["--grazes", "--region", "-10,35,30,60", "--from", "2027-01-14", "--to", "2027-01-14", "--mag", "6",
          "--delta-t", "69", "--star", "51 Psc A", "--format", "csv"]
eu_svg, eu_png = os.path.join(scratch, "europe.svg"), os.path.join(scratch, "europe.png")
r1 = subprocess.run([predict] + EUROPE + ["--map", eu_svg], capture_output=True, text=True)
r2 = subprocess.run([predict] + EUROPE + ["--map", eu_png], capture_output=True, text=True)
check(r1.returncode == 0 and r2.returncode == 0, f"the map of Europe: {r1.stderr} {r2.stderr}")
eu_rows = list(csv.DictReader(io.StringIO(r1.stdout)))
eu_line = max((vertices(p.get("d")) for p in ET.parse(eu_svg).getroot().iter(NS + "path")
               if stroke(p) == "rgb(80%,10%,10%)"), key=len)
check(len(eu_line) == len(eu_rows), f"Europe: {len(eu_line)} vertices for {len(eu_rows)} points")
if len(eu_line) == len(eu_rows) and len(eu_rows) >= 3:
    ea, eb, es, worst = fit_page(projected_points([(r["lon_east"], r["lat"]) for r in eu_rows], 47.5, 10), eu_line)
    check(worst < 1.0, f"Europe: a vertex lies {worst:.2f} px from where PROJ puts it")
    try:
        _, _, eu_pixel = read_png(eu_png)
    except ValueError as e:
        print(e)
        sys.exit(1)

    def shore_near(x, y, reach=2):
        for dx in range(-reach, reach + 1):
            for dy in range(-reach, reach + 1):
                r, g, b = eu_pixel(x + dx, y + dy)
                if b - r > 35 and r < 200:
                    return True
        return False

    CAPES = {"Cabo da Roca": (-9.5005, 38.7808), "Punta de Tarifa": (-5.6097, 36.0010),
             "Dunnet Head": (-3.3763, 58.6720), "Cap Corse": (9.3587, 43.0081)}
    SEA = {"Bay of Biscay": (-5.0, 45.0), "Tyrrhenian Sea": (12.0, 40.0), "North Sea": (3.0, 55.0)}
    for names, want in ((CAPES, True), (SEA, False)):
        for (name, _), (X, Y) in zip(names.items(), projected_points(names.values(), 47.5, 10)):
            x, y = ea + es * X, eb - es * Y
            check(shore_near(x, y) == want, f"Europe: {'no' if want else 'a'} shore pixel within 2 px of {name}")

# --- refusals ---
for extra, want in ((["--map", os.path.join(scratch, "m.txt")], ".svg, .png or .pdf"),
                    (["--sites", sites], "--sites goes with --grazes only")):
    r = subprocess.run([predict] + RUN + extra, capture_output=True, text=True)
    check(r.returncode == 2 and want in r.stderr, f"{extra}: status {r.returncode}: {r.stderr}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"ok: {n} vertices within a pixel of PROJ's, the marks and the PNG's pixels in place")
