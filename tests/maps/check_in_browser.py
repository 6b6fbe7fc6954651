#!/usr/bin/env python3
"""The SVG maps opened the way a user opens them: in a real browser.

Debian's chromium, headless, loads the world map of an occultation and the
map of a graze that tarvin-predict --map wrote, takes a screenshot of each and
dumps the page it built. The page's title is the map's title; the screenshot
is drawn (not blank: many colours, much that is not white) and has the
occultation's shading and the limit's red in it. Without chromium the test is
skipped (status 77).

Usage: check_in_browser.py TARVIN_PREDICT SCRATCH_DIR
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

predict, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
browser = shutil.which("chromium")
if not browser:
    print("chromium is not installed")
    sys.exit(77)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


COMMON = ["--mag", "8", "--delta-t", "69", "--star", "SAO 76472", "--from", "2027-01-18", "--to", "2027-01-18"]
MAPS = {
    "world": (["--lon", "37.6173", "--lat", "55.7558"], "SAO 76472 (7.2m) — покрытие 2027-01-18", (0.99, 0.78, 0.50)),
    "graze": (["--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "500"],
              "SAO 76472 (7.2m) — северная граница, 2027-01-18", (0.80, 0.10, 0.10)),
}
profile = os.path.join(scratch, "chromium-profile")
# The browser is the user's, not the program under test: it runs on the
# machine's own clock even when the suite runs under a clock shifted by
# libfaketime (scripts/test-shifted), which it does not stand.
BROWSER_ENV = {k: v for k, v in os.environ.items()
               if k != "LD_PRELOAD" and not k.startswith("FAKETIME") and k != "DONT_FAKE_MONOTONIC"}
for name, (args, title, colour) in MAPS.items():
    svg = os.path.join(scratch, f"browser-{name}.svg")
    shot = os.path.join(scratch, f"browser-{name}.png")
    for f in (svg, shot):
        if os.path.exists(f):
            os.remove(f)
    r = subprocess.run([predict] + args + COMMON + ["--map", svg], capture_output=True, text=True)
    check(r.returncode == 0, f"{name}: status {r.returncode}: {r.stderr}")
    base = [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
            f"--user-data-dir={profile}", "--window-size=1500,1000"]
    subprocess.run(base + [f"--screenshot={shot}", "file://" + os.path.abspath(svg)], capture_output=True,
                   timeout=120, env=BROWSER_ENV)
    dom = subprocess.run(base + ["--dump-dom", "file://" + os.path.abspath(svg)], capture_output=True, text=True,
                         timeout=120, env=BROWSER_ENV).stdout
    check(f"<title>{title}" in dom, f"{name}: the page's title is not the map's: {dom[:300]}")
    try:
        width, height, pixel = read_png(shot)
    except (ValueError, OSError) as e:
        check(False, f"{name}: no screenshot: {e}")
        continue
    colours, inked, wanted = set(), 0, 0
    target = tuple(round(c * 255) for c in colour)
    for y in range(0, height, 3):
        for x in range(0, width, 3):
            p = pixel(x, y)
            colours.add(p)
            inked += p != (255, 255, 255)
            wanted += all(abs(p[i] - target[i]) <= 12 for i in range(3))
    samples = (height // 3 + 1) * (width // 3 + 1)
    check(len(colours) > 200, f"{name}: the screenshot has {len(colours)} colours")
    check(inked > samples // 3, f"{name}: only {inked} of {samples} sampled pixels are not white")
    check(wanted > 20, f"{name}: {wanted} sampled pixels in the colour {target}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
