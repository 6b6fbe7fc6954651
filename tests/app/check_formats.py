#!/usr/bin/env python3
"""tarvin-predict's csv, json and ics output for a short real run: equal to
the golden files, readable by Python's csv and json modules, carrying the
events of the results table of the same run, and an iCalendar file that keeps
RFC 5545's rules (CR LF, lines of at most 75 octets, folding, escaped text).

Usage: check_formats.py TARVIN_PREDICT SOURCE_DIR SCRATCH_DIR
"""
import csv
import datetime
import io
import json
import os
import re
import subprocess
import sys

import icalendar  # Debian's python3-icalendar: a calendar reader of its own

predict, source, scratch = sys.argv[1:4]
RUN = ["--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-17", "--delta-t", "69", "--method", "normal"]
GOLDEN = os.path.join(source, "tests", "predict", "golden", "moscow-2027-01-01-17")
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1798761600")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(*extra):
    done = subprocess.run([predict, *RUN, *extra], capture_output=True, env=ENV)
    check(done.returncode == 0, f"exit status {done.returncode} for {extra}: {done.stderr.decode()}")
    return done.stdout


def golden(ext):
    with open(f"{GOLDEN}.{ext}", "rb") as f:
        return f.read()


# The table of the run, read back into events.
table = run().decode("utf-8").split("\n")
events = []
for line in table:
    if len(line) > 67 and line[4] == ".":
        day, month, year = int(line[0:4]), int(line[5:7]), int(line[8:12])
        h, m, s = int(line[14:18]), int(line[19:21]), int(line[22:24])
        events.append(dict(date=(year, month, day), seconds=h * 3600 + m * 60 + s, phen=line[28:32],
                           pa=int(line[34:39]), alt=int(line[39:45]), a=float(line[45:53]), b=float(line[53:59]),
                           mag=float(line[60:65]), star=line[67:].strip()))
check(len(events) >= 10, f"the table holds {len(events)} events")


def same_event(row, ev, where):
    t = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d\.\d)Z", row["time_utc"])
    if not check(t, f"{where}: time {row['time_utc']}"):
        return
    seconds = int(t[4]) * 3600 + int(t[5]) * 60 + float(t[6])
    check((int(t[1]), int(t[2]), int(t[3])) == ev["date"], f"{where}: date")
    # The table rounds the seconds; the rows keep a tenth.
    check(abs(seconds - ev["seconds"]) <= 0.55, f"{where}: {row['time_utc']} against {ev['seconds']} s")
    check({"D": "покр", "R": "откр"}[row["event"]] == ev["phen"], f"{where}: phenomenon")
    check(abs(float(row["pa"]) - ev["pa"]) <= 0.55, f"{where}: pa")
    check(abs(float(row["star_alt"]) - ev["alt"]) <= 0.55, f"{where}: altitude")
    for k in ("a", "b", "mag"):
        check(abs(float(row[k]) - ev[k]) < 1e-9, f"{where}: {k}")
    check(row["star"] == ev["star"], f"{where}: star {row['star']!r}")
    check(row["place"] == "Москва" and row["method"] == "normal" and float(row["delta_t"]) == 69.0,
          f"{where}: place, method, delta_t")
    check(row["limb"] in ("bright", "dark") and row["cusp"] in ("N", "S"), f"{where}: limb and cusp")
    check(0 <= float(row["cusp_angle"]) <= 90, f"{where}: cusp angle")
    check(0 <= float(row["moon_az"]) < 360 and 0 <= float(row["elongation"]) <= 180, f"{where}: angles")


# CSV: RFC 4180 with CR LF, parsed by the csv module.
out = run("--format", "csv")
check(out == golden("csv"), "csv differs from its golden file")
check(out.count(b"\r\n") == out.count(b"\n") and out.endswith(b"\r\n"), "csv lines end in CR LF")
rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
check(len(rows) == len(events), f"csv rows {len(rows)} against {len(events)} events")
header = out.split(b"\r\n", 1)[0].decode().split(",")
for i, (row, ev) in enumerate(zip(rows, events)):
    same_event(row, ev, f"csv row {i + 1}")

# JSON Lines: one object a line, numbers as numbers.
out = run("--format", "json")
check(out == golden("json"), "json differs from its golden file")
objects = [json.loads(line) for line in out.decode("utf-8").splitlines()]
check(len(objects) == len(events), f"json objects {len(objects)} against {len(events)} events")
for i, (obj, ev) in enumerate(zip(objects, events)):
    check(list(obj) == header, f"json object {i + 1}: keys in the order of the csv header")
    check(isinstance(obj["pa"], float) and isinstance(obj["near_graze"], bool) and isinstance(obj["star"], str),
          f"json object {i + 1}: types")
    same_event({k: str(v) if not isinstance(v, str) else v for k, v in obj.items()}, ev, f"json object {i + 1}")
    # An empty csv field is a null of json (limit_km and limit_az of an
    # event that is no near-graze of the reference method).
    check(obj == {k: (v if k in ("place", "method", "star", "event", "time_utc", "limb", "cusp")
                      else json.loads(v) if v != "" else None) for k, v in rows[i].items()},
          f"json object {i + 1} equals csv row")

# iCalendar.
out = run("--format", "ics")
check(out == golden("ics"), "ics differs from its golden file")
check(out.endswith(b"\r\n") and out.count(b"\r\n") == out.count(b"\n"), "ics lines end in CR LF")
physical = out.split(b"\r\n")[:-1]
for n, line in enumerate(physical):
    check(len(line) <= 75, f"ics line {n + 1} has {len(line)} octets")
    line.decode("utf-8")  # each physical line is whole UTF-8: no character cut by the folding
unfolded = []
for line in physical:
    if line.startswith(b" "):
        unfolded[-1] += line[1:]
    else:
        unfolded.append(line)
lines = [u.decode("utf-8") for u in unfolded]
check(lines[0] == "BEGIN:VCALENDAR" and lines[-1] == "END:VCALENDAR", "ics calendar begins and ends")
for prop in ("VERSION:2.0", "PRODID:"):
    check(any(l.startswith(prop) for l in lines[:6]), f"ics calendar has {prop}")
vevents = [i for i, l in enumerate(lines) if l == "BEGIN:VEVENT"]
check(len(vevents) == sum(1 for e in events if e["phen"] == "покр"), "ics: one event per occultation")
uids = set()
for start in vevents:
    end = lines.index("END:VEVENT", start)
    props = {}
    for l in lines[start + 1:end]:
        name, value = l.split(":", 1)
        props[name] = value
    for p in ("UID", "DTSTAMP", "DTSTART", "DTEND", "SUMMARY", "DESCRIPTION"):
        check(p in props, f"ics event at line {start}: {p}")
    uids.add(props.get("UID"))
    check(props.get("DTSTART", "") < props.get("DTEND", ""), f"ics event at line {start}: DTEND after DTSTART")
    check(props.get("DTSTAMP") == "20270101T000000Z", "ics: DTSTAMP from SOURCE_DATE_EPOCH")
    for p in ("SUMMARY", "DESCRIPTION", "LOCATION"):
        # TEXT: a backslash only before \ ; , n N, and no bare ; or ,
        v = props.get(p, "")
        check(not re.search(r"\\[^\\;,nN]|(?<!\\)[;,]", re.sub(r"\\\\", "", v)), f"ics {p} escaping: {v}")
    check("покр" in props["DESCRIPTION"] and "откр" in props["DESCRIPTION"], "ics description has both contacts")
check(len(uids) == len(vevents), "ics UIDs are unique")
# A calendar library reads the same events back: times, summaries with the
# star and its magnitude, the description with both contacts.
calendar = icalendar.Calendar.from_ical(out)
read = [c for c in calendar.walk() if c.name == "VEVENT"]
check(len(read) == len(vevents), f"icalendar reads {len(read)} events")
starts = [e for e in events if e["phen"] == "покр"]
for component, ev in zip(read, starts):
    start = component.decoded("DTSTART")
    y, m, d = ev["date"]
    want = datetime.datetime(y, m, d, tzinfo=datetime.timezone.utc) + datetime.timedelta(seconds=ev["seconds"])
    check(abs((start - want).total_seconds()) <= 1, f"icalendar DTSTART {start} against {want}")
    check(component.decoded("DTEND") > start, "icalendar DTEND after DTSTART")
    summary = str(component.get("SUMMARY"))
    check(ev["star"] in summary and f"{ev['mag']:.1f}" in summary, f"icalendar SUMMARY {summary}")
    check("\n" in str(component.get("DESCRIPTION")), "icalendar DESCRIPTION holds its line breaks")

# --output writes the same bytes as standard output, for every format.
for fmt in ("csv", "json", "ics"):
    path = os.path.join(scratch, f"formats-test.{fmt}")
    if os.path.exists(path):
        os.remove(path)
    run("--format", fmt, "--output", path)
    with open(path, "rb") as f:
        check(f.read() == golden(fmt), f"--output {fmt}")
    if fmt != "ics":
        run("--format", fmt, "--output", path)  # appended, a csv header only once
        with open(path, "rb") as f:
            body = golden(fmt)
            if fmt == "csv":
                body = body.split(b"\r\n", 1)[1]
            check(f.read() == golden(fmt) + body, f"--output {fmt} appended")

# A run with the planets: Mars behind the Moon over Berlin on 8 December
# 2022, the stars beside it. Every row ends with the disc's columns, empty
# for a star; a planet's D row holds its first and second contacts around
# the centre's, its R row the third and fourth.
PLANETS = ["--lon", "13.4", "--lat", "52.5", "--name", "Berlin", "--from", "2022-12-07", "--to", "2022-12-08",
           "--delta-t", "69.2", "--planets"]
DISC = ["disc_first_utc", "disc_last_utc", "disc_radius", "disc_partial"]
RING = ["ring_first_utc", "ring_last_utc", "ring_radius", "ring_partial"]


def run_planets(*extra, where=PLANETS):
    done = subprocess.run([predict, *where, *extra], capture_output=True, env=ENV)
    check(done.returncode == 0, f"exit status {done.returncode} for --planets {extra}: {done.stderr.decode()}")
    return done.stdout


def iso(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ")


def check_disc(row, where):
    first, last = iso(row["disc_first_utc"]), iso(row["disc_last_utc"])
    check(first < iso(row["time_utc"]) < last, f"{where}: the centre's contact between the disc's")
    check(abs(float(row["disc_radius"]) - 8.5) < 0.05, f"{where}: Mars' radius {row['disc_radius']}")
    check(row["disc_partial"] in ("false", False), f"{where}: not partial")


table_text = run_planets().decode("utf-8")
check(re.search(r" 8\.12\.2022 +5 01 2\d +покр .* -1\.9  Марс$", table_text, re.M) is not None,
      "the table lists Mars' disappearance with its magnitude")
out = run_planets("--format", "csv")
check(out.split(b"\r\n", 1)[0].decode().split(",")[-8:] == DISC + RING,
      "csv header ends with the disc's and the rings' columns")
planet_rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
mars = [r for r in planet_rows if r["star"] == "Марс"]
check([r["event"] for r in mars] == ["D", "R"], f"csv: Mars' D and R rows, not {[r['event'] for r in mars]}")
for r in mars:
    check_disc(r, f"csv Mars {r['event']}")
check(all(r["disc_first_utc"] == "" and r["disc_radius"] == "" for r in planet_rows if r["star"] != "Марс"),
      "csv: a star's disc columns are empty")
check(all(r[name] == "" for r in planet_rows for name in RING), "csv: the rings' columns are empty but for Saturn")
objects = [json.loads(line) for line in run_planets("--format", "json").decode("utf-8").splitlines()]
mars_objects = [o for o in objects if o["star"] == "Марс"]
check(len(mars_objects) == 2 and all(list(o)[-8:] == DISC + RING for o in objects), "json: the disc's fields")
for o in mars_objects:
    check_disc(o, f"json Mars {o['event']}")
ics = icalendar.Calendar.from_ical(run_planets("--format", "ics"))
mars_entries = [c for c in ics.walk() if c.name == "VEVENT" and "Марс" in str(c.get("SUMMARY"))]
check(len(mars_entries) == 1 and str(mars_entries[0].get("SUMMARY")).startswith("Покрытие планеты Марс"),
      "ics: one entry for Mars")
if mars_entries:
    text = str(mars_entries[0].get("DESCRIPTION"))
    check(all(word in text for word in ("1-й контакт", "2-й", "3-й контакт", "4-й")), "ics: the four contacts named")

# Saturn over Berlin on 4 January 2025: its rings' outer edge, a circle of
# 18.7" about the centre, touches the limb before the disc does and leaves
# it after.
SATURN = ["--lon", "13.4", "--lat", "52.5", "--name", "Berlin", "--from", "2025-01-04", "--to", "2025-01-04",
          "--delta-t", "69.2", "--planets-only"]
saturn_rows = list(csv.DictReader(io.StringIO(run_planets("--format", "csv", where=SATURN).decode("utf-8"),
                                              newline="")))
check([r["event"] for r in saturn_rows] == ["D", "R"], f"csv: Saturn's D and R, not {[r['event'] for r in saturn_rows]}")
for r in saturn_rows:
    ring_first, ring_last = iso(r["ring_first_utc"]), iso(r["ring_last_utc"])
    check(ring_first < iso(r["disc_first_utc"]) and iso(r["disc_last_utc"]) < ring_last,
          f"csv Saturn {r['event']}: the rings' contacts outside the disc's")
    check(abs(float(r["ring_radius"]) - 18.71) < 0.05 and r["ring_partial"] == "false",
          f"csv Saturn {r['event']}: the rings' radius {r['ring_radius']}")
saturn_ics = icalendar.Calendar.from_ical(run_planets("--format", "ics", where=SATURN))
saturn_text = [str(c.get("DESCRIPTION")) for c in saturn_ics.walk() if c.name == "VEVENT"]
check(len(saturn_text) == 1 and "кольца: 1-й контакт" in saturn_text[0] and "кольца: 3-й контакт" in saturn_text[0]
      and "Кольца (внешний край кольца A как круг) 18.71\"" in saturn_text[0], "ics: the rings' four contacts named")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"csv, json and ics of {len(events)} events checked")
