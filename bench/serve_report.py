#!/usr/bin/env python3
"""tarvin-serve's throughput and latency on loopback, as ratios to running
tarvin-predict once per request.

- cached: one place-year asked again and again (the answer from the cache);
- uncached: a place-year for a distinct place each time (a run each);
- a load run: REQUESTS requests, CONCURRENCY at a time on keep-alive
  connections, a share of them uncached (distinct places), the rest among a
  few cached place-years: the latency percentiles, the errors (any answer
  but 200) and the server's peak memory (VmHWM; the runs of tarvin-predict
  are processes of their own and not in it);
- the same requests as runs of tarvin-predict, WORKERS at a time (the
  server's workers): runs per second and the time of one run.

Everything on 127.0.0.1, bounded in count; the figures are of one run on
this machine, the ratios are what carries over.

Usage: bench/serve_report.py [BUILD_DIR] [--requests N] [--concurrency N]
       [--workers N] [--uncached-share F]
"""

import argparse
import asyncio
import multiprocessing
import os
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
from serve_support import Server  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument("build", nargs="?", default="build")
ap.add_argument("--requests", type=int, default=5000)
ap.add_argument("--concurrency", type=int, default=64)
ap.add_argument("--workers", type=int, default=8)
ap.add_argument("--uncached-share", type=float, default=0.2)
ap.add_argument("--clients", type=int, default=4, help="client processes")
opt = ap.parse_args()
serve_exe = os.path.join(opt.build, "tarvin-serve")
predict_exe = os.path.join(opt.build, "tarvin-predict")
YEAR = [("from", "2027-01-01"), ("to", "2027-12-31"), ("format", "csv")]


def place_year(k):
    """A place-year of a distinct place for each k: a grid of the world."""
    lon = -179.5 + (k * 7.3) % 359
    lat = -60 + (k * 3.7) % 120
    return [("lon", f"{lon:.2f}"), ("lat", f"{lat:.2f}")] + YEAR


def path(params):
    return "/api/events?" + urllib.parse.urlencode(params)


async def connection(port, paths, latencies, statuses):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    for p in paths:
        start = time.perf_counter()
        writer.write(f"GET {p} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        head = await reader.readuntil(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        length = 0
        closing = False
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.lower() == "content-length":
                length = int(value)
            elif name.lower() == "connection" and "close" in value.lower():
                closing = True
        await reader.readexactly(length)
        latencies.append(time.perf_counter() - start)
        statuses.append(status)
        if closing:
            writer.close()
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.close()


def client(args):
    port, shares = args

    async def main():
        latencies, statuses = [], []
        await asyncio.gather(*(connection(port, share, latencies, statuses) for share in shares))
        return latencies, statuses

    return asyncio.run(main())


def load(port, paths, concurrency, clients):
    """Latencies and statuses of `paths`, `concurrency` connections at once,
    spread over `clients` processes; and the wall time."""
    shares = [paths[k::concurrency] for k in range(concurrency)]
    per = [(port, shares[c::clients]) for c in range(clients)]
    with multiprocessing.Pool(clients) as pool:
        pool.map(abs, range(clients))  # the processes started before the clock
        start = time.perf_counter()
        results = pool.map(client, per)
        wall = time.perf_counter() - start
    latencies = [x for r in results for x in r[0]]
    statuses = [x for r in results for x in r[1]]
    return latencies, statuses, wall


def predict_args(params):
    args = []
    for n, v in params:
        args += [f"--{n}", v]
    return args + ["--threads", "1", "--method", "reference"]


def predict_runs(param_lists, parallel):
    """tarvin-predict once per request, `parallel` at a time: the runs per
    second and the median time of one run."""
    times = []

    def one(params):
        start = time.perf_counter()
        subprocess.run([predict_exe, *predict_args(params)], capture_output=True, check=True)
        return time.perf_counter() - start

    from concurrent.futures import ThreadPoolExecutor
    start = time.perf_counter()
    with ThreadPoolExecutor(parallel) as pool:
        times = list(pool.map(one, param_lists))
    return len(param_lists) / (time.perf_counter() - start), statistics.median(times), times


def pct(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


def ms(x):
    return f"{x * 1000:.2f} ms"


with Server(serve_exe, env={"TARVIN_TODAY": "2027-01-10"},
            args=["--workers", str(opt.workers), "--queue", str(max(64, opt.concurrency)), "--cache-mb", "256"]) as s:
    base_kb = s.rss_kb()
    # Cached: the same place-year.
    cached = [("place", "Москва")] + YEAR
    s.get(path(cached))
    n = 20000
    lat_c, st_c, wall_c = load(s.port, [path(cached)] * n, 16, opt.clients)
    rps_cached = n / wall_c
    # Uncached: a distinct place each.
    n_u = 400
    lat_u, st_u, wall_u = load(s.port, [path(place_year(100000 + k)) for k in range(n_u)], 2 * opt.workers,
                               opt.clients)
    rps_uncached = n_u / wall_u
    # The load run: cached among a few place-years, uncached distinct places.
    few = [[("place", p)] + YEAR for p in ("Москва", "Санкт Петербург", "Киев", "Новосибирск")]
    for p in few:
        s.get(path(p))
    every = max(1, round(1 / opt.uncached_share)) if opt.uncached_share > 0 else 0
    paths, uncached_n = [], 0
    for k in range(opt.requests):
        if every and k % every == 0:
            paths.append(path(place_year(k)))
            uncached_n += 1
        else:
            paths.append(path(few[k % len(few)]))
    lat_l, st_l, wall_l = load(s.port, paths, opt.concurrency, opt.clients)
    errors = sum(1 for x in st_l + st_c + st_u if x != 200)
    hwm_kb, rss_kb = s.rss_kb("VmHWM"), s.rss_kb()
    stop_status = s.stop()

# tarvin-predict once per request, as many at once as the server's workers.
rps_p_cached, one_cached, _ = predict_runs([cached] * 200, opt.workers)
rps_p_uncached, one_uncached, _ = predict_runs([place_year(100000 + k) for k in range(200)], opt.workers)
# The load run's requests, the same mix, as runs.
mix = [place_year(k) if every and k % every == 0 else few[k % len(few)] for k in range(1000)]
rps_p_mix, one_mix, times_mix = predict_runs(mix, opt.workers)

print(f"tarvin-serve on 127.0.0.1, --workers {opt.workers}, {os.cpu_count()} cores; "
      f"client: {opt.clients} processes of asyncio on the same machine")
print(f"cached place-year (Москва 2027, csv): {rps_cached:.0f} requests/s, 16 at a time; "
      f"p50 {ms(pct(lat_c, 50))}, p99 {ms(pct(lat_c, 99))}")
print(f"  tarvin-predict once per request, {opt.workers} at a time: {rps_p_cached:.1f} runs/s, "
      f"one run {ms(one_cached)}; ratio {rps_cached / rps_p_cached:.0f}x")
print(f"uncached place-years (distinct places): {rps_uncached:.1f} requests/s, {2 * opt.workers} at a time; "
      f"p50 {ms(pct(lat_u, 50))}")
print(f"  tarvin-predict once per request, {opt.workers} at a time: {rps_p_uncached:.1f} runs/s, "
      f"one run {ms(one_uncached)}; ratio {rps_uncached / rps_p_uncached:.2f}")
print(f"load run: {opt.requests} requests, {opt.concurrency} at a time, {uncached_n} uncached "
      f"({100 * uncached_n / opt.requests:.0f} %): {opt.requests / wall_l:.0f} requests/s in {wall_l:.2f} s")
print(f"  latency p50 {ms(pct(lat_l, 50))}, p95 {ms(pct(lat_l, 95))}, p99 {ms(pct(lat_l, 99))}, "
      f"max {ms(max(lat_l))}")
print(f"  the same mix as runs of tarvin-predict, {opt.workers} at a time: {rps_p_mix:.1f} runs/s, "
      f"one run p50 {ms(statistics.median(times_mix))}; ratio of requests/s "
      f"{opt.requests / wall_l / rps_p_mix:.1f}x; p50 latency {statistics.median(times_mix) / pct(lat_l, 50):.0f}x "
      f"shorter, p99 {pct(lat_l, 99) / statistics.median(times_mix):.1f}x one run")
print(f"errors (answers but 200, in all {len(st_l) + len(st_c) + len(st_u)} requests): {errors}")
print(f"server memory: {base_kb} kB at the start, peak (VmHWM) {hwm_kb} kB, at the end {rss_kb} kB; "
      f"SIGTERM status {stop_status}")
sys.exit(1 if errors or len(st_l) != opt.requests else 0)
