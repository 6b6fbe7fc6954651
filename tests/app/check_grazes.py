#!/usr/bin/env python3
"""tarvin-predict --grazes in every format for a short real run: the csv and
json read back by Python's own parsers and carrying the points of the table;
the KML and the GPX parsed by a strict XML parser (xml.etree: any error of
well-formedness fails), their elements checked against the order of the KML
2.2 and GPX 1.1 schemas and carrying the same points, the GPX read once more
by a GPX library (gpxpy); usage errors refused.

Usage: check_grazes.py TARVIN_PREDICT SCRATCH_DIR
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import gpxpy  # Debian's python3-gpxpy: a GPX reader of its own

predict, scratch = sys.argv[1:3]
RUN = ["--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "500", "--from", "2027-01-01", "--to",
       "2027-01-20", "--mag", "8", "--delta-t", "69"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(*extra, status=0):
    done = subprocess.run([predict, *RUN, *extra], capture_output=True)
    check(done.returncode == status, f"exit status {done.returncode} for {extra}: {done.stderr.decode()}")
    return done.stdout


# The table: blocks of a header and rows of longitude, latitude, date, UT.
ROW = re.compile(r"^ \s*(-?)(\d+) (\d\d) (\d\d\.\d)\s+(-?)(\d+) (\d\d) (\d\d\.\d)  (\d\d)\.(\d\d)\.(\d{4})\s+(\d+) (\d\d) (\d\d\.\d)")


def table_blocks(text):
    blocks = []
    for line in text.split("\n"):
        m = re.match(r"^   (\S.*?)  (\d+\.\d) mag  (\d\d\.\d\d\.\d{4})   ([NS]) - ", line)
        if m:
            blocks.append(dict(star=m[1], mag=float(m[2]), limit=m[4], rows=[]))
            continue
        r = ROW.match(line)
        if r:
            lon = (int(r[2]) + int(r[3]) / 60 + float(r[4]) / 3600) * (-1 if r[1] == "-" else 1)
            lat = (int(r[6]) + int(r[7]) / 60 + float(r[8]) / 3600) * (-1 if r[5] == "-" else 1)
            seconds = int(r[12]) * 3600 + int(r[13]) * 60 + float(r[14])
            blocks[-1]["rows"].append(dict(lon=lon, lat=lat, date=(int(r[11]), int(r[10]), int(r[9])),
                                           seconds=seconds))
    return blocks


blocks = table_blocks(run().decode("utf-8"))
points = [(b, r) for b in blocks for r in b["rows"]]
check(len(blocks) >= 6 and len(points) >= 40, f"the table holds {len(blocks)} limits and {len(points)} points")


def same_point(row, block, point, where):
    check(row["star"] == block["star"] and float(row["mag"]) == block["mag"] and row["limit"] == block["limit"],
          f"{where}: star, mag, limit")
    t = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d\.\d)Z", row["time_utc"])
    if check(t, f"{where}: time {row['time_utc']}"):
        check((int(t[1]), int(t[2]), int(t[3])) == point["date"], f"{where}: date")
        seconds = int(t[4]) * 3600 + int(t[5]) * 60 + float(t[6])
        check(abs(seconds - point["seconds"]) < 0.051, f"{where}: {row['time_utc']} against {point['seconds']}")
    # The table rounds to a tenth of an arcsecond.
    check(abs(float(row["lon_east"]) - point["lon"]) < 0.06 / 3600, f"{where}: lon {row['lon_east']}")
    check(abs(float(row["lat"]) - point["lat"]) < 0.06 / 3600, f"{where}: lat {row['lat']}")
    check(row["limb"] in ("bright", "dark") and row["cusp"] in ("N", "S"), f"{where}: limb and cusp")
    check(0 <= float(row["moon_az"]) < 360 and 0 <= float(row["pa"]) < 360 and 0 <= float(row["aa"]) < 360,
          f"{where}: angles")
    check(float(row["moon_alt"]) >= 5 and float(row["sun_alt"]) <= -5.7, f"{where}: the filters (rounded to 0.1)")


# CSV: RFC 4180 with CR LF, the column names of the events' csv where they
# mean the same.
out = run("--format", "csv")
check(out.endswith(b"\r\n") and b"\n" not in out.replace(b"\r\n", b""), "csv lines end in CR LF")
rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
for name in ("star", "mag", "limit", "time_utc", "lon_east", "lat", "pa", "moon_alt", "moon_az", "sun_alt", "limb",
             "cusp_angle", "cusp", "illuminated", "elongation", "tanz", "aa", "height", "geoid"):
    check(rows and name in rows[0], f"csv column {name}")
if check(len(rows) == len(points), f"csv has {len(rows)} rows for {len(points)} table points"):
    for k, (row, (block, point)) in enumerate(zip(rows, points)):
        same_point(row, block, point, f"csv row {k + 1}")

# South of the equator and across the 180th meridian, in a box: the signs
# of the table's angles.
BOX = ["--grazes", "--region", "170,-50,-170,-30", "--from", "2027-03-01", "--to", "2027-04-30", "--mag", "8",
       "--delta-t", "69"]
done = [subprocess.run([predict, *BOX, *f], capture_output=True) for f in ([], ["--format", "csv"])]
check(all(d.returncode == 0 for d in done), "the box run")
box_blocks = table_blocks(done[0].stdout.decode("utf-8"))
box_points = [(b, r) for b in box_blocks for r in b["rows"]]
box_rows = list(csv.DictReader(io.StringIO(done[1].stdout.decode("utf-8"), newline="")))
check(len(box_points) >= 20 and len(box_rows) == len(box_points), f"box: {len(box_rows)} rows, {len(box_points)} points")
check(any(float(r["lon_east"]) < 0 for r in box_rows) and any(float(r["lon_east"]) > 0 for r in box_rows),
      "box: points on both sides of the 180th meridian")
for k, (row, (block, point)) in enumerate(zip(box_rows, box_points)):
    same_point(row, block, point, f"box csv row {k + 1}")
    lon, lat = float(row["lon_east"]), float(row["lat"])
    check((lon >= 170 or lon <= -170) and -50 <= lat <= -30, f"box csv row {k + 1}: in the box")

# JSON Lines: the same rows, numbers as numbers.
lines = run("--format", "json").decode("utf-8").splitlines()
objects = [json.loads(line) for line in lines]
if check(len(objects) == len(rows), f"json has {len(objects)} objects"):
    for k, (obj, row) in enumerate(zip(objects, rows)):
        check(list(obj) == list(row), f"json object {k + 1}: the keys of the csv")
        check(isinstance(obj["lat"], float) and isinstance(obj["star"], str), f"json object {k + 1}: types")
        check(all(str(obj[key]) == row[key] or abs(float(obj[key]) - float(row[key])) < 1e-9
                  for key in ("lat", "lon_east", "pa", "tanz", "moon_alt")), f"json object {k + 1}: values")

# KML 2.2: one document, a folder a limit, the line and the points.
K = "{http://www.opengis.net/kml/2.2}"
kml = run("--format", "kml")
root = ET.fromstring(kml)


def order(element, allowed, where):
    """The children's tags follow the schema's sequence `allowed` (each may
    repeat where the schema lets it), with nothing else among them."""
    position = 0
    for child in element:
        tag = child.tag.replace(K, "").replace(G, "")
        while position < len(allowed) and allowed[position] != tag:
            position += 1
        if not check(position < len(allowed), f"{where}: <{tag}> out of the schema's order"):
            return


G = "{http://www.topografix.com/GPX/1/1}"
check(root.tag == K + "kml" and len(root) == 1 and root[0].tag == K + "Document", "kml: one Document")
document = root[0]
order(document, ["name", "description", "Style", "Folder"], "Document")
folders = document.findall(K + "Folder")
check(len(folders) == len(blocks), f"kml: {len(folders)} folders for {len(blocks)} limits")
for f, (folder, block) in enumerate(zip(folders, blocks)):
    order(folder, ["name", "Placemark"], f"Folder {f + 1}")
    marks = folder.findall(K + "Placemark")
    for m in marks:
        order(m, ["name", "description", "TimeStamp", "styleUrl", "LineString", "Point"], f"Placemark of folder {f + 1}")
    line = marks[0].find(K + "LineString")
    if not check(line is not None, f"folder {f + 1}: the line first"):
        continue
    order(line, ["tessellate", "coordinates"], "LineString")
    coords = [tuple(map(float, c.split(","))) for c in line.find(K + "coordinates").text.split()]
    check(len(coords) == len(block["rows"]) == len(marks) - 1, f"folder {f + 1}: points of the line and placemarks")
    for (lon, lat, alt), point, mark in zip(coords, block["rows"], marks[1:]):
        check(abs(lon - point["lon"]) < 0.06 / 3600 and abs(lat - point["lat"]) < 0.06 / 3600 and alt == 0,
              f"folder {f + 1}: a coordinate")
        when = mark.find(K + "TimeStamp").find(K + "when").text
        check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d)?Z", when), f"kml: when {when}")
        p = tuple(map(float, mark.find(K + "Point").find(K + "coordinates").text.split(",")))
        check(p == (lon, lat, alt), f"folder {f + 1}: the placemark stands on its point")

# GPX 1.1: a track a limit, a point a point with its time.
gpx = ET.fromstring(run("--format", "gpx"))
check(gpx.tag == G + "gpx" and gpx.get("version") == "1.1" and gpx.get("creator"), "gpx: version and creator")
order(gpx, ["metadata", "wpt", "rte", "trk", "extensions"], "gpx")
tracks = gpx.findall(G + "trk")
check(len(tracks) == len(blocks), f"gpx: {len(tracks)} tracks for {len(blocks)} limits")
for t, (track, block) in enumerate(zip(tracks, blocks)):
    order(track, ["name", "cmt", "desc", "src", "link", "number", "type", "extensions", "trkseg"], f"trk {t + 1}")
    pts = [p for seg in track.findall(G + "trkseg") for p in seg.findall(G + "trkpt")]
    check(len(pts) == len(block["rows"]), f"trk {t + 1}: {len(pts)} points")
    times = []
    for p, point in zip(pts, block["rows"]):
        lat, lon = float(p.get("lat")), float(p.get("lon"))
        check(-90 <= lat <= 90 and -180 <= lon < 180, f"trk {t + 1}: lat and lon in the schema's ranges")
        check(abs(lon - point["lon"]) < 0.06 / 3600 and abs(lat - point["lat"]) < 0.06 / 3600, f"trk {t + 1}: a point")
        order(p, ["ele", "time", "magvar", "geoidheight", "name", "cmt", "desc"], f"trkpt of trk {t + 1}")
        times.append(p.find(G + "time").text)
    check(times == sorted(times), f"trk {t + 1}: times in order")

# And read by a GPX library of its own (Debian's python3-gpxpy).
parsed = gpxpy.parse(run("--format", "gpx").decode("utf-8"))
check(len(parsed.tracks) == len(blocks), f"gpxpy: {len(parsed.tracks)} tracks")
for t, (track, block) in enumerate(zip(parsed.tracks, blocks)):
    pts = [p for seg in track.segments for p in seg.points]
    check(len(pts) == len(block["rows"]), f"gpxpy trk {t + 1}: {len(pts)} points")
    for p, point in zip(pts, block["rows"]):
        check(abs(p.longitude - point["lon"]) < 0.06 / 3600 and abs(p.latitude - point["lat"]) < 0.06 / 3600,
              f"gpxpy trk {t + 1}: a point")
        seconds = p.time.hour * 3600 + p.time.minute * 60 + p.time.second + p.time.microsecond / 1e6
        check(abs(seconds - point["seconds"]) < 0.051 and p.time.utcoffset().total_seconds() == 0,
              f"gpxpy trk {t + 1}: time {p.time}")
        check(p.elevation == 0 and p.geoid_height is not None, f"gpxpy trk {t + 1}: elevation and geoid height")

# A file gets what standard output gets; KML and GPX replace it.
target = os.path.join(scratch, "grazes-check.kml")
with open(target, "wb") as f:
    f.write(b"old")
run("--format", "kml", "--output", target)
with open(target, "rb") as f:
    check(f.read() == kml, "--output writes the KML of standard output")

# Usage errors: status 2, nothing computed.
for args in (["--format", "ics"], ["--format", "kml", "--output", target, "--append"], ["--region", "30,50,40"],
             ["--region", "30,50,40,50"], ["--region", "30,50,40,60"], ["--step", "0"], ["--radius", "-5"],
             ["--sites", target], ["--method", "precise"]):
    done = subprocess.run([predict, *RUN, *args], capture_output=True)
    check(done.returncode == 2 and done.stdout == b"", f"{args}: status {done.returncode}")
done = subprocess.run([predict, "--grazes", "--from", "2027-01-01", "--to", "2027-01-02"], capture_output=True)
check(done.returncode == 2 and b"region" in done.stderr, "no region: refused")

if failures:
    print("\n".join(failures[:50]))
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"{len(blocks)} limits, {len(points)} points: table, csv, json, kml and gpx agree")
