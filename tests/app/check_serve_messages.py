#!/usr/bin/env python3
"""tarvin-serve's pages refused by the command line's parsers say why in the
page's language (lang=ru|en, else Accept-Language), with the very message of
tarvin-predict in that language; the API's refusal stays the command line's
English whatever the request's or the server's locale. The server listens on
127.0.0.1 alone, and every wait is bounded.

Usage: check_serve_messages.py TARVIN_SERVE TARVIN_PREDICT
"""
import html
import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import event_sleep  # noqa: E402,F401  time.sleep that libfaketime's clock lets sleep

serve, predict = sys.argv[1:3]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def environment(**settings):
    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    env.update(settings)
    return env


def cli_message(args, lang):
    done = subprocess.run([predict, *args], capture_output=True, text=True, timeout=60, env=environment(LANG=lang))
    return done.stderr.splitlines()[0].removeprefix("tarvin-predict: ")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, headers=None):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


if "ru_RU.utf8" not in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout:
    print("no ru_RU.UTF-8 locale: skipped")
    sys.exit(77)

PERIOD = "from=2027-01-01&to=2027-01-02"
LON = ["--lon", "200", "--lat", "55", "--from", "2027-01-01", "--to", "2027-01-02"]
REGION = ["--grazes", "--region", "1,2,3", "--from", "2027-01-01", "--to", "2027-01-02"]
# (path, request headers, the command line's arguments, the language of the page)
CASES = [
    (f"/?lon=200&lat=55&{PERIOD}&lang=ru", {}, LON, "ru_RU.UTF-8"),
    (f"/?lon=200&lat=55&{PERIOD}&lang=en", {"Accept-Language": "ru"}, LON, "C"),
    (f"/?lon=200&lat=55&{PERIOD}", {"Accept-Language": "ru-RU,ru;q=0.9"}, LON, "ru_RU.UTF-8"),
    (f"/?lon=200&lat=55&{PERIOD}", {"Accept-Language": "en-GB,en;q=0.9,ru;q=0.5"}, LON, "C"),
    (f"/grazes?region=1,2,3&{PERIOD}&lang=ru", {}, REGION, "ru_RU.UTF-8"),
    (f"/grazes?region=1,2,3&{PERIOD}&lang=en", {}, REGION, "C"),
]
english = cli_message(LON, "C")
check(cli_message(LON, "ru_RU.UTF-8") != english, "tarvin-predict says the same in both languages")

# The server in each locale: its pages' language is the request's alone.
for server_lang in ("C", "ru_RU.UTF-8"):
    port, server = None, None
    for _ in range(5):
        port = free_port()
        server = subprocess.Popen([serve, "--listen", f"127.0.0.1:{port}"], stderr=subprocess.PIPE, text=True,
                                  env=environment(LANG=server_lang))
        line = server.stderr.readline()  # "tarvin-serve: open http://..." once it listens
        if "open http://" in line:
            break
        server.wait(timeout=10)
        server = None
    if not check(server is not None, f"the server under {server_lang} did not start"):
        continue
    try:
        for path, headers, args, lang in CASES:
            status, body = get(port, path, headers)
            wanted = cli_message(args, lang)
            check(status == 400 and wanted in html.unescape(body),
                  f"server {server_lang}, {path} {headers}: {status}, no {wanted!r}")
        status, body = get(port, f"/api/events?lon=200&lat=55&{PERIOD}", {"Accept-Language": "ru"})
        check(status == 400 and json.loads(body).get("error") == english,
              f"server {server_lang}: the API's refusal {status} {body!r}, not {english!r}")
        # A refusal that only the run finds (the catalogue lacks the star):
        # the run's message in English too, whatever the server's locale.
        status, body = get(port, f"/api/events?lon=20&lat=55&{PERIOD}&delta-t=69&star=SAO%2099999999")
        unknown = cli_message(["--lon", "20", "--lat", "55", "--from", "2027-01-01", "--to", "2027-01-02", "--delta-t", "69",
                               "--star", "SAO 99999999"], "C")
        check(status == 400 and json.loads(body).get("error") == unknown,
              f"server {server_lang}: the run's refusal {status} {body!r}, not {unknown!r}")
    finally:
        server.terminate()
        try:
            server.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

for failure in failures:
    print("FAIL:", failure)
print(f"{len(CASES)} pages under two server locales; {len(failures)} failures")
sys.exit(1 if failures else 0)
