#!/usr/bin/env python3
"""tarvin-serve's page in a real browser: Debian's chromium, headless,
driven through python3-selenium and chromium-driver.

The browser asks for Russian (Accept-Language); the form is filled as a
user fills it (Москва chosen from the list, a month typed), submitted, and
the table's rows read: as many as tarvin-predict's csv for the same options,
with the same times. An event's page is opened from its row and its world
map and Moon view must load (naturalWidth > 0). The language switch turns
the texts from Russian to English. A click on the world map gives the
server the point under the pointer as the place's longitude and latitude.
Screenshots of each step are written into SCRATCH_DIR. Without chromium,
chromedriver or selenium the test is skipped (status 77).

Usage: check_browser.py TARVIN_SERVE TARVIN_PREDICT SCRATCH_DIR
"""

import csv
import io
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Failures, Server  # noqa: E402

serve_exe, predict_exe, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
browser, driver_exe = shutil.which("chromium"), shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    browser = None
if not browser or not driver_exe:
    print("chromium, chromedriver or python3-selenium is not installed")
    sys.exit(77)
os.makedirs(scratch, exist_ok=True)
f = Failures()
# The browser is the user's, not the program under test: it runs on the
# machine's own clock even under a clock shifted by libfaketime.
BROWSER_ENV = {k: v for k, v in os.environ.items()
               if k != "LD_PRELOAD" and not k.startswith("FAKETIME") and k != "DONT_FAKE_MONOTONIC"}


def predict_rows(args):
    r = subprocess.run([predict_exe, *args, "--format", "csv"], capture_output=True, text=True, timeout=120)
    f.check(r.returncode == 0, f"tarvin-predict {args}: {r.returncode} {r.stderr[:200]}")
    return list(csv.DictReader(io.StringIO(r.stdout)))


def shot(driver, name):
    path = os.path.join(scratch, name)
    driver.save_screenshot(path)
    print("screenshot", path)


options = webdriver.ChromeOptions()
options.binary_location = browser
for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--window-size=1400,1100",
            f"--user-data-dir={os.path.join(scratch, 'chromium-profile')}", "--lang=ru"):
    options.add_argument(arg)
options.add_experimental_option("prefs", {"intl.accept_languages": "ru-RU,ru"})

with Server(serve_exe, env={"TARVIN_TODAY": "2027-01-10"}) as s:
    driver = webdriver.Chrome(service=Service(driver_exe, env=BROWSER_ENV), options=options)
    driver.set_page_load_timeout(60)
    wait = WebDriverWait(driver, 60)
    try:
        # The form, in Russian by the browser's language.
        driver.get(s.base + "/")
        f.check(driver.find_element(By.TAG_NAME, "html").get_attribute("lang") == "ru",
                "the page is not in Russian for a browser that asks for it")
        f.check("Покрытия звезд Луной" in driver.find_element(By.TAG_NAME, "h1").text,
                f"the title: {driver.find_element(By.TAG_NAME, 'h1').text!r}")
        Select(driver.find_element(By.NAME, "place")).select_by_visible_text("Москва")
        for name, value in (("from", "2027-02-01"), ("to", "2027-02-28")):
            field = driver.find_element(By.NAME, name)
            field.clear()
            field.send_keys(value)
        shot(driver, "serve-form-ru.png")
        driver.find_element(By.CSS_SELECTOR, "form.query button[type=submit]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.events tr.event"))
        shot(driver, "serve-events-ru.png")
        times = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.events tr.event td.time")]
        want = [r["time_utc"][:10] + " " + r["time_utc"][11:-1]
                for r in predict_rows(["--place", "Москва", "--from", "2027-02-01", "--to", "2027-02-28"])]
        f.check(len(want) > 10 and times == want,
                f"the table's {len(times)} times against tarvin-predict's {len(want)}: {times[:3]} {want[:3]}")
        words = {td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.events tr.event td:nth-child(2)")}
        f.check(words == {"покрытие", "открытие"}, f"the phenomena: {words}")
        f.check("place=%D0%9C" in driver.current_url or "place=Москва" in driver.current_url,
                f"the form did not submit the place by GET: {driver.current_url}")

        # An event's page, from its row: its circumstances, map and Moon view.
        events_url = driver.current_url
        link = driver.find_element(By.CSS_SELECTOR, "table.events tr.event a")
        star = link.text
        link.click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "dl.circumstances"))
        wait.until(lambda d: d.execute_script(
            "return [...document.images].every(i => i.complete)"))
        for cls in ("moon-view", "world-map"):
            width = driver.execute_script(f"return document.querySelector('img.{cls}').naturalWidth")
            f.check(width and width > 0, f"the event's {cls} did not load: naturalWidth {width}")
        f.check(star in driver.find_element(By.TAG_NAME, "h2").text, f"the event page is not of {star}")
        driver.set_window_size(1400, 2400)
        shot(driver, "serve-event-ru.png")
        driver.set_window_size(1400, 1100)

        # The language switch: the same table in English.
        driver.get(events_url)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.events tr.event"))
        russian_heads = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "table.events th")]
        driver.find_element(By.CSS_SELECTOR, "nav.lang a[hreflang=en]").click()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "html").get_attribute("lang") == "en")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.events tr.event"))
        english_heads = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "table.events th")]
        f.check("Lunar occultations" in driver.find_element(By.TAG_NAME, "h1").text, "the English title")
        f.check("Date and time (UT)" in english_heads and "Date and time (UT)" not in russian_heads and
                russian_heads != english_heads, f"the table's heads: {russian_heads} -> {english_heads}")
        english_times = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.events tr.event td.time")]
        f.check(english_times == times, "the English table's times differ from the Russian's")
        words = {td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.events tr.event td:nth-child(2)")}
        f.check(words and words <= {"disappearance", "reappearance"}, f"the English phenomena: {words}")
        shot(driver, "serve-events-en.png")

        # A click on the world map: the point under the pointer as the place.
        driver.get(s.base + "/?lang=en&from=2027-01-01&to=2027-01-31")
        world = driver.find_element(By.CSS_SELECTOR, "input.world")
        wait.until(lambda d: d.execute_script("return document.querySelector('input.world').complete !== false"))
        # The map's own pixels, inside its border: the pointer's offset is
        # from their centre.
        size = driver.execute_script("const e = document.querySelector('input.world');"
                                     "return {width: e.clientWidth, height: e.clientHeight}")
        f.check(size == {"width": 720, "height": 360}, f"the map's size: {size}")
        # Moscow: 37.6 E, 55.75 N is the pixel (435, 69) of the 720 x 360 map.
        x, y = 435, 69
        ActionChains(driver).move_to_element_with_offset(world, x - 360, y - 180).click().perform()
        wait.until(lambda d: "click.x=" in d.current_url)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.events, p.error, section"))
        lon = float(driver.find_element(By.NAME, "lon").get_attribute("value"))
        lat = float(driver.find_element(By.NAME, "lat").get_attribute("value"))
        f.check(abs(lon - (x / 2 - 180)) <= 1 and abs(lat - (90 - y / 2)) <= 1,
                f"the click at ({x}, {y}) gave {lon}, {lat}, not about {x / 2 - 180}, {90 - y / 2}")
        rows = driver.find_elements(By.CSS_SELECTOR, "table.events tr.event")
        want = predict_rows(["--lon", f"{lon:.2f}", "--lat", f"{lat:.2f}", "--from", "2027-01-01",
                             "--to", "2027-01-31"])
        f.check(len(rows) == len(want) and want, f"the clicked place's {len(rows)} rows, tarvin-predict's {len(want)}")
        shot(driver, "serve-click-en.png")
    finally:
        driver.quit()

sys.exit(f.finish("check_browser"))
