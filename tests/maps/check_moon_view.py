#!/usr/bin/env python3
"""The Moon view of an occultation read back from its pixels.

For each case tarvin-predict gives the event's csv rows and draws its
picture (--moon-view, PNG). The PNG is decoded (pngread.py) and, in each of
its two panels (found as the two areas of the sky's colour), the disc is
found from its pixels of the lit and the dark colour: its centre the
centroid, its radius from its area. Then, against the csv rows:
- the marks of the disappearance (red) and the reappearance (green) lie on
  the limb, at the rows' position angles within 1 degree;
- the lit pixels over the disc's are the row's lit fraction within 2 %;
- the marks of north (magenta) and east (orange) of the sky lie at position
  angles 0 and 90.
The first panel has north up and east to the left, as the sky; the second
has the zenith up, turned by the parallactic angle, which this check
computes on its own from the row's altitude and azimuth of the Moon and
the place's latitude (the directions of the pole and of the zenith projected
onto the sky at the Moon), and then as the optics show it (inverted: turned
half a turn; mirrored: east and west swapped). A picture drawn with east and
west swapped puts each contact at the mirror of its position angle and fails.

Usage: check_moon_view.py TARVIN_PREDICT SCRATCH_DIR
"""

import csv
import io
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


MOSCOW = (37.5667, 55.75)
# (what it shows, star, day, optics)
CASES = [
    ("waxing, dark limb, a long chord", "SAO 75806", "2027-01-17", "direct"),
    ("waning, bright limb", "SAO 97976", "2027-01-22", "direct"),
    ("near-graze, dark limb in, bright limb out", "SAO 76183", "2027-02-14", "direct"),
    ("waning near-graze, inverted by a telescope", "21 Leo", "2027-01-24", "inverted"),
    ("a planet, a crescent, mirrored by a diagonal", "Saturn", "2025-01-04", "mirrored"),
]

SKY = (20, 23, 41)
DARK = (77, 77, 84)
LIT = (245, 235, 179)
RED = (230, 38, 38)
GREEN = (38, 204, 64)
NORTH = (255, 51, 255)
EAST = (255, 140, 0)


def near(c, ref, tol=14):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def parallactic(alt, az, lat):
    """The position angle of the zenith at the Moon, degrees, from vectors
    of the horizon frame (x north, y east, z up)."""
    h, a, f = (math.radians(v) for v in (alt, az, lat))
    s = (math.cos(h) * math.cos(a), math.cos(h) * math.sin(a), math.sin(h))
    pole = (math.cos(f), 0.0, math.sin(f))
    zen = (0.0, 0.0, 1.0)

    def along(v):  # v projected onto the sky's plane at s
        d = sum(p * q for p, q in zip(v, s))
        return tuple(p - d * q for p, q in zip(v, s))

    def cross(u, v):
        return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])

    north = along(pole)
    east = cross(s, pole)  # towards increasing right ascension
    z = along(zen)
    return math.degrees(math.atan2(sum(p * q for p, q in zip(z, east)), sum(p * q for p, q in zip(z, north))))


def expected_direction(pa, up_pa, optics):
    """Unit vector on the page (x right, y down) of position angle pa."""
    al = math.radians(pa - up_pa)
    x, y = -math.sin(al), math.cos(al)  # y up, east to the left
    if optics == "inverted":
        x, y = -x, -y
    if optics == "mirrored":
        x = -x
    return x, -y


def angle_between(u, v):
    return abs(math.degrees(math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1])))


def panels(width, height, pixel):
    """The bounding boxes of the sky's colour in the page's two halves."""
    boxes = []
    for x0, x1 in ((0, width // 2), (width // 2, width)):
        # Rows of which the sky fills much: the panel, not a stray pixel of text.
        xs, ys = [], []
        for y in range(0, height, 2):
            row = [x for x in range(x0, x1, 2) if near(pixel(x, y), SKY, 6)]
            if len(row) > (x1 - x0) // 8:
                xs += [row[0], row[-1]]
                ys.append(y)
        boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return boxes


def read_panel(box, pixel):
    sums = {k: [0, 0, 0] for k in ("disc", "lit", "dark", "red", "green", "north", "east")}
    x0, y0, x1, y1 = box
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c = pixel(x, y)
            kinds = []
            if near(c, LIT):
                kinds = ["lit", "disc"]
            elif near(c, DARK):
                kinds = ["dark", "disc"]
            elif near(c, RED, 30):
                kinds = ["red"]
            elif near(c, GREEN, 30):
                kinds = ["green"]
            elif near(c, NORTH, 30):
                kinds = ["north"]
            elif near(c, EAST, 30):
                kinds = ["east"]
            for k in kinds:
                s = sums[k]
                s[0] += 1
                s[1] += x
                s[2] += y
    return sums


for what, star, day, optics in CASES:
    common = ["--lon", str(MOSCOW[0]), "--lat", str(MOSCOW[1]), "--from", day, "--to", day, "--star", star,
              "--mag", "8"]
    r = subprocess.run([predict] + common + ["--format", "csv"], capture_output=True, text=True)
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    d = next((row for row in rows if row["event"] == "D"), None)
    rr = next((row for row in rows if row["event"] == "R"), None)
    if not d or not rr:
        check(False, f"{what}: the csv of {star} on {day} has no D and R rows ({r.stderr.strip()})")
        continue
    picture = os.path.join(scratch, f"moon-{star.replace(' ', '_')}.png")
    if os.path.exists(picture):
        os.remove(picture)
    r = subprocess.run([predict] + common + ["--moon-view", picture, "--optics", optics], capture_output=True,
                       text=True)
    check(r.returncode == 0 and os.path.exists(picture), f"{what}: --moon-view gave {r.returncode}: {r.stderr}")
    if not os.path.exists(picture):
        continue
    width, height, pixel = read_png(picture)
    lit_share = abs(float(d["illuminated"])) / 100
    q = parallactic(float(d["moon_alt"]), float(d["moon_az"]), MOSCOW[1])
    for index, (box, up, opt) in enumerate(zip(panels(width, height, pixel), (0.0, q), ("direct", optics))):
        label = f"{what}, panel {index + 1}"
        s = read_panel(box, pixel)
        n = s["disc"][0]
        cx, cy = s["disc"][1] / n, s["disc"][2] / n
        radius = math.sqrt(n / math.pi)
        share = s["lit"][0] / (s["lit"][0] + s["dark"][0])
        check(abs(share - lit_share) <= 0.02, f"{label}: lit share {share:.4f} against the csv's {lit_share:.4f}")
        for colour, pa, name in (("red", float(d["pa"]), "D"), ("green", float(rr["pa"]), "R"),
                                 ("north", 0.0, "north"), ("east", 90.0, "east")):
            count, sx, sy = s[colour]
            if count == 0:
                check(False, f"{label}: no mark of {name}")
                continue
            mx, my = sx / count - cx, sy / count - cy
            dist = math.hypot(mx, my)
            off = angle_between((mx / dist, my / dist), expected_direction(pa, up, opt))
            check(off <= 1.0, f"{label}: {name} at {off:.2f} degrees from position angle {pa}")
            if name in ("D", "R"):
                check(abs(dist - radius) <= 3, f"{label}: {name} {dist:.1f} px from the centre, the limb at {radius:.1f}")

# Refusals: each with its exit status, and no picture left behind.
target = os.path.join(scratch, "refused.png")
base = ["--lon", "37.5667", "--lat", "55.75", "--from", "2027-02-14", "--to", "2027-02-14", "--mag", "8"]
REFUSED = [
    (base + ["--moon-view", target], 2),  # no star named
    (base + ["--star", "SAO 76183", "--star", "SAO 76206", "--moon-view", target], 2),
    (base + ["--star", "SAO 76183", "--moon-view", os.path.join(scratch, "refused.txt")], 2),
    (base + ["--star", "SAO 76183", "--moon-view", target, "--format", "csv"], 2),
    (base + ["--star", "SAO 76183", "--optics", "inverted"], 2),  # optics without a picture
    (base + ["--star", "SAO 76183", "--moon-view", target, "--optics", "sideways"], 2),
    (base + ["--star", "SAO 99999999", "--moon-view", target], 2),
    (base + ["--star", "SAO 76183", "--moon-view", os.path.join(scratch, "no-such-folder", "x.png")], 1),
]
for args, status in REFUSED:
    if os.path.exists(target):
        os.remove(target)
    r = subprocess.run([predict] + args, capture_output=True, text=True)
    check(r.returncode == status and r.stdout == "" and not os.path.exists(target),
          f"{' '.join(args[10:])}: exit {r.returncode} (not {status}), stdout {r.stdout[:80]!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(CASES)} pictures read back: contacts, lit share, north and east where the csv puts them")
