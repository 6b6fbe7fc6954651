#!/usr/bin/env python3
"""tarvin-serve's API against tarvin-predict, and its refusals.

Every answer of the API (csv, json, ics of events; csv, json, kml, gpx of
grazes) is byte for byte what tarvin-predict prints for the same options:
a table of cases, one place and one region across the 180th meridian, one
with the planets. Every bad request is refused with its status, a bad value
with the command line's own message. A place name holding a script comes
back escaped, under a Content-Security-Policy. The calendar feed is read by
the iCalendar library (python3-icalendar) and its window follows the
settable today (two servers, two todays). ETag and Last-Modified give 304;
a repeated request is answered from the cache (X-Cache), computed once.

Usage: check_api.py TARVIN_SERVE TARVIN_PREDICT
"""

import datetime
import email.utils
import json
import os
import subprocess
import sys
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Failures, Server  # noqa: E402

import icalendar  # noqa: E402

serve_exe, predict_exe = sys.argv[1], sys.argv[2]
f = Failures()
STAMP = {"SOURCE_DATE_EPOCH": "1798761600"}  # the calendars' DTSTAMP, the same for both


def predict(args):
    env = dict(os.environ)
    env.update(STAMP)
    return subprocess.run([predict_exe, *args], capture_output=True, env=env, timeout=120)


def query(params):
    return urllib.parse.urlencode(params)


# (path, the parameters, tarvin-predict's arguments for them)
MOSCOW = [("place", "Москва"), ("from", "2027-01-01"), ("to", "2027-01-31")]
MOSCOW_ARGS = ["--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-31"]
# Fiji, by the 180th meridian: Juno occulted on 2027-01-11.
FIJI = [("lon", "178"), ("lat", "-18"), ("from", "2027-01-08"), ("to", "2027-01-14")]
FIJI_ARGS = ["--lon", "178", "--lat", "-18", "--from", "2027-01-08", "--to", "2027-01-14"]
# West of the meridian, a place given by its coordinates and a name.
DATELINE = [("lon", "-179.5"), ("lat", "-16.5"), ("name", "Taveuni east"), ("from", "2027-01-01"),
            ("to", "2027-01-20"), ("mag", "7.5")]
DATELINE_ARGS = ["--lon", "-179.5", "--lat", "-16.5", "--name", "Taveuni east", "--from", "2027-01-01",
                 "--to", "2027-01-20", "--mag", "7.5"]
# A region across the meridian: its west edge east of its east edge.
REGION = [("region", "170,-40,-170,10"), ("step", "1"), ("from", "2027-01-01"), ("to", "2027-01-03")]
REGION_ARGS = ["--grazes", "--region", "170,-40,-170,10", "--step", "1", "--from", "2027-01-01",
               "--to", "2027-01-03"]
ROUND = [("lon", "37.6173"), ("lat", "55.7558"), ("radius", "500"), ("star", "SAO 76472"), ("mag", "8"),
         ("from", "2027-01-18"), ("to", "2027-01-18")]
ROUND_ARGS = ["--grazes", "--lon", "37.6173", "--lat", "55.7558", "--radius", "500", "--star", "SAO 76472",
              "--mag", "8", "--from", "2027-01-18", "--to", "2027-01-18"]

CASES = []
for fmt in ("csv", "json", "ics"):
    CASES.append(("/api/events", MOSCOW + [("format", fmt)], MOSCOW_ARGS + ["--format", fmt]))
for fmt in ("csv", "json", "ics"):
    CASES.append(("/api/events", FIJI + [("planets", "1"), ("format", fmt)],
                  FIJI_ARGS + ["--planets", "--format", fmt]))
CASES.append(("/api/events", FIJI + [("planets-only", "1"), ("format", "csv")],
              FIJI_ARGS + ["--planets-only", "--format", "csv"]))
CASES.append(("/api/events", DATELINE + [("format", "csv")], DATELINE_ARGS + ["--format", "csv"]))
CASES.append(("/api/events", MOSCOW + [("method", "precise"), ("mag", "6"), ("format", "json")],
              MOSCOW_ARGS + ["--method", "precise", "--mag", "6", "--format", "json"]))
CASES.append(("/api/events", MOSCOW + [("star", "SAO 158468"), ("star", "SAO 146404"), ("format", "csv")],
              MOSCOW_ARGS + ["--star", "SAO 158468", "--star", "SAO 146404", "--format", "csv"]))
CASES.append(("/api/events", MOSCOW, MOSCOW_ARGS))  # the classic table
for fmt in ("csv", "json", "kml", "gpx"):
    CASES.append(("/api/grazes", REGION + [("format", fmt)], REGION_ARGS + ["--format", fmt]))
for fmt in ("kml", "gpx"):
    CASES.append(("/api/grazes", ROUND + [("format", fmt)], ROUND_ARGS + ["--format", fmt]))

with Server(serve_exe, env=dict(STAMP, TARVIN_TODAY="2027-01-10")) as s:
    # The answers against the command line's.
    for path, params, args in CASES:
        what = f"{path}?{query(params)}"
        status, headers, body = s.get(f"{path}?{query(params)}")
        r = predict(args + ["--threads", "1"])
        f.check(r.returncode == 0, f"tarvin-predict {args}: status {r.returncode}: {r.stderr[:300]}")
        f.check(status == 200, f"{what}: status {status}: {body[:300]}")
        f.check(len(r.stdout) > 200, f"tarvin-predict {args} printed only {r.stdout[:200]}")
        if f.check(body == r.stdout, f"{what}: {len(body)} bytes unlike tarvin-predict's {len(r.stdout)}"):
            continue
        for a, b in zip(body.splitlines(), r.stdout.splitlines()):
            if a != b:
                print("server :", a[:200], "\npredict:", b[:200])
                break
    # The same table with the machine's threads: the server's one thread is no difference.
    r = predict(MOSCOW_ARGS + ["--format", "csv"])
    _, _, body = s.get(f"/api/events?{query(MOSCOW + [('format', 'csv')])}")
    f.check(body == r.stdout, "the csv of one thread differs from the csv of the machine's threads")
    # The planets' case has the planet, the dateline cases rows on both sides.
    _, _, body = s.get(f"/api/events?{query(FIJI + [('planets', '1'), ('format', 'csv')])}")
    f.check("Юнона" in body.decode(), "the planets' case has no Juno")
    _, _, body = s.get(f"/api/grazes?{query(REGION + [('format', 'csv')])}")
    lons = [float(row.split(",")[4]) for row in body.decode().splitlines()[1:]]
    f.check(any(x > 170 for x in lons) and any(x < -170 for x in lons) and
            not any(-170 < x < 170 for x in lons),
            f"the region across 180° has points on {min(lons, default=0)}..{max(lons, default=0)}")

    # The graze page of a region with one limit: its row, its map, and no
    # map beyond it.
    status, _, body = s.get("/grazes?" + query(ROUND + [("lang", "en")]))
    text = body.decode()
    f.check(status == 200 and text.count('<tr class="limit">') == 1 and "northern" in text and
            "n=1\">SVG</a>" in text, f"the graze page: {status} {text[-600:]}")
    for n, want in (("1", 200), ("2", 404), ("0", 400), ("abc", 400), ("99999999999", 400)):
        status, headers, body = s.get("/api/graze-map.svg?" + query(ROUND + [("n", n)]))
        f.check(status == want, f"the graze map n={n}: {status}, not {want}")
        if want == 200:
            f.check("<title>SAO 76472 (7.2m) — северная граница".encode() in body,
                    f"the graze map n={n} is not of the limit: {body[:300]}")

    # HEAD: the headers, no body.
    status, headers, body = s.get(f"/api/events?{query(MOSCOW + [('format', 'csv')])}", method="HEAD")
    f.check(status == 200 and body == b"" and headers.get("content-type", "").startswith("text/csv"),
            f"HEAD: {status} {headers} {body[:80]}")

    # The refusals: (path, status, the command line's arguments whose message it is, or None).
    M = "/api/events?place=Москва&from=2027-01-01&to=2027-01-31"
    G = "/api/grazes?lon=37.6&lat=55.75&radius=300&from=2027-01-18&to=2027-01-18"
    BAD = [
        (M + "&bogus=1", 400, None, "unknown parameter 'bogus'"),
        (M + "&output=x.txt", 400, None, "unknown parameter 'output'"),
        (M + "&map=x.svg", 400, None, "unknown parameter 'map'"),
        (M + "&threads=64", 400, None, "unknown parameter 'threads'"),
        (M + "&format=xml", 400, None, "format"),
        (G + "&format=ics", 400, None, "format"),
        (M + "&catalogue=../../etc/passwd", 400, None, "no catalogue"),
        (M + "&catalogue=/etc/passwd", 400, None, "no catalogue"),
        (M + "&catalogue=tarvin.dat/../../../etc/passwd", 400, None, "no catalogue"),
        ("/api/events?lon=200&lat=5&from=2027-01-01&to=2027-01-31", 400,
         ["--lon", "200", "--lat", "5", "--from", "2027-01-01", "--to", "2027-01-31"], None),
        ("/api/events?lon=30&lat=-91&from=2027-01-01&to=2027-01-31", 400,
         ["--lon", "30", "--lat", "-91", "--from", "2027-01-01", "--to", "2027-01-31"], None),
        ("/api/events?place=Москва&from=2027-13-01&to=2027-12-31", 400,
         ["--place", "Москва", "--from", "2027-13-01", "--to", "2027-12-31"], None),
        (M + "&mag=17", 400, MOSCOW_ARGS + ["--mag", "17"], None),
        (M + "&mag=7.55", 400, MOSCOW_ARGS + ["--mag", "7.55"], None),
        (M + "&method=exact", 400, MOSCOW_ARGS + ["--method", "exact"], None),
        (M + "&height=high", 400, MOSCOW_ARGS + ["--height", "high"], None),
        ("/api/events?place=Nowhere&from=2027-01-01&to=2027-01-31", 400,
         ["--place", "Nowhere", "--from", "2027-01-01", "--to", "2027-01-31"], None),
        (M + "&star=no%20such%20star", 400, MOSCOW_ARGS + ["--star", "no such star"], None),
        (G + "&step=abc", 400, ["--grazes", "--lon", "37.6", "--lat", "55.75", "--radius", "300", "--from",
                                "2027-01-18", "--to", "2027-01-18", "--step", "abc"], None),
        ("/api/events?place=Москва&from=2027-02-01&to=2027-01-01", 400, None, "before"),
        ("/api/events?place=Москва&from=2027-01-01&to=2028-01-02", 422, None, "366 days"),
        (M + "&mag=11", 422, None, "10.5"),
        ("/api/grazes?lon=37.6&lat=55.75&radius=300&from=2027-01-01&to=2027-03-31", 422, None, "62 days"),
        ("/api/grazes?region=-180,-60,180,60&step=0.01&from=2027-01-01&to=2027-01-10", 422, None, "step"),
        (M + "".join(f"&star=SAO%20{100000 + k}" for k in range(21)), 422, None, "20 stars"),
        ("/calendar.ics?lat=55.75&lon=37.6&days=0", 400, None, "days"),
        ("/calendar.ics?lat=55.75&lon=37.6&days=367", 400, None, "days"),
        ("/calendar.ics?lat=55.75&lon=37.6&days=5&output=x", 400, None, "output"),
        ("/api/map.svg?place=Москва&from=2027-01-18&to=2027-01-18", 400, None, None),
        ("/no/such/page", 404, None, None),
        ("/static/../../../etc/passwd", 404, None, None),
    ]
    for path, want, args, words in BAD:
        status, headers, body = s.get(path)
        f.check(status == want, f"{path}: status {status}, not {want}: {body[:200]}")
        f.check("content-security-policy" in headers, f"{path}: no Content-Security-Policy")
        f.check(b"root:" not in body, f"{path}: the answer holds a system file")
        try:
            message = json.loads(body)["error"]
        except (ValueError, KeyError, TypeError):
            f.check(False, f"{path}: the refusal is not JSON with an error: {body[:200]}")
            continue
        if words:
            f.check(words in message, f"{path}: the message {message!r} does not say {words!r}")
        if args:
            r = predict(args)
            lines = r.stderr.decode().splitlines()
            f.check(r.returncode == 2, f"tarvin-predict {args}: status {r.returncode}")
            f.check("tarvin-predict: " + message in lines,
                    f"{path}: the message {message!r} is not the command line's {lines[:3]}")
    # The page refuses a bad value with the same message, in HTML.
    status, headers, body = s.get("/?lon=200&lat=5&from=2027-01-01&to=2027-01-31&lang=en")
    f.check(status == 400 and b"--lon takes decimal degrees from -180 to 180, not &#39;200&#39;" in body,
            f"the page's refusal: {status} {body[:300]}")
    # Only GET and HEAD.
    for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS"):
        status, headers, body = s.get(M, method=method, body=b"x=1" if method in ("POST", "PUT") else None)
        f.check(status == 405 and headers.get("allow") == "GET, HEAD", f"{method}: {status} {headers}")
    # A URL over 8 KB; a header over 8 KB; headers beyond 64 KB in all.
    status, _, _ = s.get("/api/events?place=" + "a" * 9000)
    f.check(status == 414, f"a 9 KB URL: {status}")
    answer = s.raw(b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"b" * 9000 + b"\r\n\r\n")
    f.check(answer.startswith(b"HTTP/1.1 400"), f"a 9 KB header: {answer[:60]}")
    answer = s.raw(b"GET / HTTP/1.1\r\nHost: x\r\n" + (b"X-Many: " + b"m" * 90 + b"\r\n") * 2000 + b"\r\n")
    f.check(answer == b"" or answer.startswith(b"HTTP/1.1 400"), f"2000 headers of 100 bytes: {answer[:60]}")
    f.check(s.get("/static/style.css")[0] == 200, "the server does not answer after the large headers")

    # A place name holding a script: escaped in the page, never a tag.
    evil = "<script>alert(1)</script>"
    pages = [
        "/?" + query([("place", evil), ("from", "2027-01-01"), ("to", "2027-01-31"), ("lang", "en")]),
        "/?" + query([("name", evil), ("lon", "37.6"), ("lat", "55.75"), ("from", "2027-01-01"),
                      ("to", "2027-01-31"), ("lang", "en")]),
        "/event?" + query([("name", evil), ("lon", "37.5667"), ("lat", "55.75"), ("star", "SAO 146404"),
                           ("at", "2027-01-12T15:19:56.4Z"), ("lang", "en")]),
        "/grazes?" + query([("region", evil), ("from", "2027-01-18"), ("to", "2027-01-18")]),
        "/?" + query([("from", evil), ("lon", "37.6"), ("lat", "55.75")]),
    ]
    for page in pages:
        status, headers, body = s.get(page)
        text = body.decode()
        f.check("<script" not in text.lower(), f"{page}: a script tag in the page")
        f.check("&lt;script&gt;alert(1)&lt;/script&gt;" in text or "%3Cscript%3E" in text,
                f"{page}: the name is not in the page, escaped")
        csp = headers.get("content-security-policy", "")
        f.check("default-src 'none'" in csp and "unsafe-inline" not in csp and "script-src" not in csp,
                f"{page}: Content-Security-Policy {csp!r}")
        f.check(headers.get("content-type", "").startswith("text/html"), f"{page}: {headers.get('content-type')}")
    # The pictures of that place: SVG documents with no script in them, and
    # a policy that allows none.
    for picture in ("/api/map.svg", "/api/moon-view.svg"):
        status, headers, body = s.get(picture + "?" + query([
            ("name", evil), ("lon", "37.5667"), ("lat", "55.75"), ("star", "SAO 146404"), ("from", "2027-01-12"),
            ("to", "2027-01-12")]))
        csp = headers.get("content-security-policy", "")
        f.check(status == 200 and body.startswith(b"<?xml") and b"<svg" in body, f"{picture}: {status} {body[:100]}")
        f.check(b"<script" not in body.lower(), f"{picture}: a script in the picture")
        f.check("default-src 'none'" in csp and "script-src" not in csp, f"{picture}: policy {csp!r}")
    # The event page holds the name as the table's place, escaped.
    status, _, body = s.get(pages[2])
    f.check(status == 200 and "&lt;script&gt;alert(1)&lt;/script&gt;</dd>" in body.decode(),
            f"the event page of the named place: {status} {body[:300]}")

    # The page's language: the switch, else the heaviest of Accept-Language's
    # that the page has, its tags in any case, q=0 refusing one; else Russian.
    for accept, switch, want in [("en-US,en;q=0.9,ru;q=0.8", None, "en"), ("ru;q=0.1, en;q=0.9", None, "en"),
                                 ("de", None, "ru"), ("", None, "ru"), ("fr, en-GB;q=0.5", None, "en"),
                                 ("EN-us", None, "en"), ("ru-RU", None, "ru"), ("en;q=0", None, "ru"),
                                 ("en", "ru", "ru"), ("ru", "en", "en")]:
        status, _, body = s.get("/" + (f"?lang={switch}" if switch else ""), headers={"Accept-Language": accept})
        f.check(f'<html lang="{want}">'.encode() in body, f"Accept-Language {accept!r}, lang={switch}: not {want}")
        f.check(("Lunar occultations" in body.decode()) == (want == "en"),
                f"Accept-Language {accept!r}, lang={switch}: the title is not in {want}")

    # The cache: the second request is not computed again; 304 for the holder.
    path = "/api/events?" + query(MOSCOW + [("mag", "6.5"), ("format", "ics")])
    status1, h1, body1 = s.get(path)
    status2, h2, body2 = s.get(path)
    f.check(h1.get("x-cache") == "miss" and h2.get("x-cache") == "hit",
            f"X-Cache of a first and a repeated request: {h1.get('x-cache')}, {h2.get('x-cache')}")
    f.check(body1 == body2 and h1.get("etag") == h2.get("etag") and h1.get("etag"), "the repeated answer differs")
    # The same request written otherwise: the parameters in another order.
    reordered = "/api/events?" + query(list(reversed(MOSCOW + [("mag", "6.5"), ("format", "ics")])))
    status, h, body = s.get(reordered)
    f.check(h.get("x-cache") == "hit" and body == body1, f"the request reordered: X-Cache {h.get('x-cache')}")
    # A value holding what looks like another parameter is another request:
    # a name ending in "|planets=" is not the planets asked for.
    status, h, body = s.get("/api/events?" + query(FIJI + [("name", "x|planets="), ("format", "csv")]))
    status2, h2, body2 = s.get("/api/events?" + query(FIJI + [("name", "x"), ("planets", "1"), ("format", "csv")]))
    f.check(status == 200 and status2 == 200 and h2.get("x-cache") == "miss" and "Юнона" in body2.decode(),
            f"a name holding '|planets=' shares the answer of planets=1: X-Cache {h2.get('x-cache')}")
    etag, modified = h1.get("etag"), h1.get("last-modified")
    for headers, want in [({"If-None-Match": etag}, 304), ({"If-None-Match": f'"x", {etag}'}, 304),
                          ({"If-None-Match": '"other"'}, 200), ({"If-Modified-Since": modified}, 304),
                          ({"If-Modified-Since": email.utils.format_datetime(
                              email.utils.parsedate_to_datetime(modified) - datetime.timedelta(days=1), usegmt=True)},
                           200)]:
        status, h, body = s.get(path, headers=headers)
        f.check(status == want, f"{headers}: status {status}, not {want}")
        if want == 304:
            f.check(body == b"" and h.get("etag") == etag, f"{headers}: a 304 with {len(body)} bytes")

    # The calendar feed from today on, read by the iCalendar library.
    def feed(server, days):
        status, headers, body = server.get(f"/calendar.ics?lat=55.75&lon=37.5667&mag=7&days={days}")
        f.check(status == 200 and headers.get("content-type", "").startswith("text/calendar"),
                f"the feed: {status} {headers.get('content-type')}")
        return body

    body = feed(s, 10)
    r = predict(["--lat", "55.75", "--lon", "37.5667", "--mag", "7", "--from", "2027-01-10", "--to", "2027-01-19",
                 "--format", "ics", "--method", "reference"])
    f.check(body == r.stdout, "the feed of 2027-01-10 and 10 days is not tarvin-predict's ics of that period")

with Server(serve_exe, env=dict(STAMP, TARVIN_TODAY="2027-03-15")) as later:
    later_body = feed(later, 10)
r = predict(["--lat", "55.75", "--lon", "37.5667", "--mag", "7", "--from", "2027-03-15", "--to", "2027-03-24",
             "--format", "ics", "--method", "reference"])
f.check(later_body == r.stdout, "the feed of 2027-03-15 and 10 days is not tarvin-predict's ics of that period")


def window(ics, today, days):
    cal = icalendar.Calendar.from_ical(ics)
    starts = []
    for event in cal.walk("VEVENT"):
        start = event.decoded("DTSTART")
        f.check(isinstance(start, datetime.datetime) and start.utcoffset() == datetime.timedelta(0),
                f"DTSTART {start!r} is not a time in UT")
        f.check(bool(str(event.get("SUMMARY", ""))) and bool(str(event.get("UID", ""))),
                "an event without a summary or UID")
        starts.append(start.date())
    # The span of a run from today: from 0 h UT of the day before to 0 h UT
    # of the day after the last, as tarvin-predict's --from and --to.
    first = datetime.date.fromisoformat(today)
    f.check(len(starts) >= 3, f"the feed from {today} has {len(starts)} events")
    f.check(all(first - datetime.timedelta(days=1) <= d <= first + datetime.timedelta(days=days) for d in starts),
            f"the feed from {today} holds the days {sorted(set(starts))}")
    return starts


early = window(body, "2027-01-10", 10)
late = window(later_body, "2027-03-15", 10)
f.check(not set(early) & set(late), "the two todays' feeds share days")
sys.exit(f.finish("check_api"))
