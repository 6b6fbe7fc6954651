#!/usr/bin/env python3
"""tarvin-serve under faults, on 127.0.0.1, each bounded in count and time.

- Clients that go away mid-answer (a reset after the first bytes of a
  1.7 MB csv) and before it (during the computation): the server answers
  the next client, and the computation left behind is kept.
- A slow client: headers a byte at a time, slower than the read timeout
  (--read-timeout 1), and 40 clients sending a byte every 0.4 s: the server
  answers others meanwhile and cuts the slow ones off within the request's
  deadline (twice the read timeout).
- A flood past the queue (--workers 1 --queue 2, 30 uncached requests at
  once): some get 503, every one is answered, the server answers after,
  its memory stays bounded.
- The kept answers within --cache-mb: the oldest let go.
- SIGTERM with a computation in flight: that answer is finished whole and
  the server exits with status 0.

Usage: check_faults.py TARVIN_SERVE TARVIN_PREDICT
"""

import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Failures, Server, wait_until  # noqa: E402

serve_exe, predict_exe = sys.argv[1], sys.argv[2]
f = Failures()
ENV = {"TARVIN_TODAY": "2027-01-10"}


def year(place):
    return "/api/events?" + urllib.parse.urlencode([
        ("place", place), ("from", "2027-01-01"), ("to", "2027-12-31"), ("mag", "10.5"),
        ("catalogue", "zodiac105.dat"), ("format", "csv")])


YEAR = year("Москва")


def request_bytes(path):
    return f"GET {path} HTTP/1.1\r\nHost: x\r\n\r\n".encode()  # the path is encoded already


def reset(sock):
    # Close with RST, as a client that crashed or lost its line.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def quick(s, seconds=3):
    """The style sheet's answer time, or None when not answered in `seconds`."""
    start = time.monotonic()
    try:
        status, _, _ = s.get("/static/style.css", timeout=seconds)
    except OSError:
        return None
    return time.monotonic() - start if status == 200 else None


with Server(serve_exe, env=ENV, args=["--read-timeout", "1"]) as s:
    # Gone mid-answer.
    status, headers, whole = s.get(YEAR, timeout=60)
    f.check(status == 200 and len(whole) > 1_000_000, f"the year's csv: {status}, {len(whole)} bytes")
    for _ in range(20):
        with socket.create_connection(("127.0.0.1", s.port), timeout=10) as c:
            c.sendall(request_bytes(YEAR))
            c.recv(1000)
            reset(c)
    f.check(quick(s) is not None, "no answer after 20 clients gone mid-answer")
    status, _, again = s.get(YEAR, timeout=60)
    f.check(status == 200 and again == whole, "the year's csv differs after the clients gone mid-answer")
    # Gone during the computation: it is finished and kept all the same.
    other = year("Санкт Петербург")
    with socket.create_connection(("127.0.0.1", s.port), timeout=10) as c:
        c.sendall(request_bytes(other))
        f.check(wait_until(lambda: s.children(), 20), "the computation did not start")
        reset(c)
    f.check(wait_until(lambda: not s.children(), 60), "the left computation does not end")
    status, headers, _ = s.get(other, timeout=60)
    f.check(status == 200 and headers.get("x-cache") == "hit",
            f"the computation of a client gone away: {status}, X-Cache {headers.get('x-cache')}")

    # A slow client: its headers a byte every 1.5 s, beyond the 1 s read timeout.
    slow = socket.create_connection(("127.0.0.1", s.port), timeout=20)
    slow.sendall(b"G")
    start = time.monotonic()
    times = []
    while time.monotonic() - start < 1.5:
        times.append(quick(s))
        time.sleep(0.2)
    f.check(all(t is not None and t < 1 for t in times), f"others' answers beside a slow client: {times}")
    try:
        slow.sendall(b"ET / HTTP/1.1\r\n\r\n")
        answer = slow.recv(100)
    except OSError:
        answer = b""
    slow.close()
    f.check(answer == b"", f"a client silent for 1.5 s is answered: {answer[:60]}")

    # Forty clients sending their headers a byte every 0.4 s: answers
    # meanwhile, and each of them cut off within the request's 2 s.
    lazy = [socket.create_connection(("127.0.0.1", s.port), timeout=5) for _ in range(40)]
    start = time.monotonic()
    open_ones, times = list(lazy), []
    while open_ones and time.monotonic() - start < 8:
        for c in list(open_ones):
            try:
                c.sendall(b"X")
            except OSError:
                open_ones.remove(c)
        times.append(quick(s))
        time.sleep(0.4)
    took = time.monotonic() - start
    f.check(took < 4, f"the 40 slow clients were cut off after {took:.1f} s")
    for c in lazy:
        c.close()
    f.check(all(t is not None and t < 1 for t in times), f"others' answers beside 40 slow clients: {times}")
    f.check(not open_ones, f"{len(open_ones)} of 40 clients sending a byte every 0.4 s still open after {took:.0f} s")
    f.check(s.stop() == 0, "the server did not stop cleanly")

with Server(serve_exe, env=ENV, args=["--workers", "1", "--queue", "2"]) as s:
    # A flood past the queue: 30 computations none of which is kept yet.
    before = s.rss_kb()
    results = [None] * 30

    def flood_path(k):
        return "/api/events?" + urllib.parse.urlencode([
            ("lon", f"{10 + k}.5"), ("lat", "45"), ("from", "2027-01-01"), ("to", "2027-04-30"), ("mag", "9"),
            ("catalogue", "zodiac105.dat"), ("format", "csv")])

    def ask(k):
        try:
            results[k] = s.get(flood_path(k), timeout=60)[0]
        except OSError as e:
            results[k] = str(e)

    threads = [threading.Thread(target=ask, args=(k,)) for k in range(30)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(90)
    statuses = sorted(map(str, results))
    f.check(not any(t.is_alive() for t in threads), "a request of the flood hangs")
    f.check(all(r in (200, 503) for r in results), f"the flood's answers: {statuses}")
    f.check(results.count(503) > 0 and results.count(200) >= 3, f"the flood's answers: {statuses}")
    f.check(quick(s) is not None, "no answer after the flood")
    status, _, _ = s.get("/api/events?place=Москва&from=2027-01-01&to=2027-01-10&format=csv", timeout=60)
    f.check(status == 200, f"a computation after the flood: {status}")
    # A request refused as busy is not kept busy: asked again, it is computed.
    if 503 in results:
        status, headers, _ = s.get(flood_path(results.index(503)), timeout=60)
        f.check(status == 200 and headers.get("x-cache") == "miss",
                f"a request refused as busy, asked again: {status}, X-Cache {headers.get('x-cache')}")
    peak, after = s.rss_kb("VmHWM"), s.rss_kb()
    f.check(after - before < 100_000 and peak < 400_000,
            f"the memory of the flood: {before} kB before, {after} kB after, {peak} kB at most")
    print(f"flood: {results.count(200)} answered, {results.count(503)} busy; "
          f"memory {before} kB before, {after} kB after, peak {peak} kB")

with Server(serve_exe, env=ENV, args=["--cache-mb", "1"]) as s:
    # The kept answers within --cache-mb: a place-year's csv is some 60 KB,
    # twenty of them do not fit in 1 MB and the first is let go.
    def place_year(k):
        return "/api/events?" + urllib.parse.urlencode([
            ("lon", f"{-170 + 15 * k}.25"), ("lat", "30"), ("from", "2027-01-01"), ("to", "2027-12-31"),
            ("format", "csv")])

    sizes = []
    first = s.get(place_year(0), timeout=60)
    for k in range(1, 21):
        status, headers, body = s.get(place_year(k), timeout=60)
        sizes.append(len(body))
    f.check(sum(sizes) > 1 << 20, f"the twenty answers are only {sum(sizes)} bytes")
    status, again, body = s.get(place_year(0), timeout=60)
    f.check(again.get("x-cache") == "miss" and body == first[2],
            f"the first answer beyond 1 MB of later ones: X-Cache {again.get('x-cache')}")
    status, again, _ = s.get(place_year(20), timeout=60)
    f.check(again.get("x-cache") == "hit", f"the last answer: X-Cache {again.get('x-cache')}")

with Server(serve_exe, env=ENV) as s:
    # SIGTERM with a computation in flight: the answer finished, status 0.
    got = {}

    def fetch():
        try:
            got["answer"] = s.get(YEAR, timeout=60)
        except OSError as e:
            got["error"] = str(e)

    t = threading.Thread(target=fetch)
    t.start()
    f.check(wait_until(lambda: s.children(), 20), "the computation did not start")
    s.proc.send_signal(signal.SIGTERM)
    t.join(60)
    try:
        code = s.proc.wait(30)
    except subprocess.TimeoutExpired:
        code = "still running 30 s after SIGTERM"
    status, _, body = got.get("answer", (None, None, b""))
    r = subprocess.run([predict_exe, "--place", "Москва", "--from", "2027-01-01", "--to", "2027-12-31", "--mag",
                        "10.5", "--catalogue", "zodiac105.dat", "--format", "csv", "--threads", "1"],
                       capture_output=True, timeout=120)
    f.check(status == 200 and body == r.stdout,
            f"the answer in flight at SIGTERM: {status}, {len(body)} bytes of {len(r.stdout)} {got.get('error', '')}")
    f.check(code == 0, f"the server's status after SIGTERM: {code}")
    refused = False
    try:
        socket.create_connection(("127.0.0.1", s.port), timeout=2).close()
    except OSError:
        refused = True
    f.check(refused, "the port still takes connections after SIGTERM")

sys.exit(f.finish("check_faults"))
