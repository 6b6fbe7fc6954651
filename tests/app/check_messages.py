#!/usr/bin/env python3
"""tarvin-predict's messages in the locale's language: under LANG=ru_RU.UTF-8
a table of usage errors and failures says each in Russian, under C in
English, with the same exit status; the Russian messages of the classic
program stay Russian in both; the environment chooses as gettext does
(LC_ALL, LC_MESSAGES, LANG, LANGUAGE before them, a locale not installed
is English); and the numbers read and written do not follow the locale (a
decimal comma of ru_RU changes no byte of the csv or the table).

Usage: check_messages.py TARVIN_PREDICT SCRATCH_DIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import event_sleep  # noqa: E402,F401  time.sleep that libfaketime's clock lets sleep

predict, scratch = sys.argv[1:3]
os.makedirs(scratch, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def environment(**settings):
    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    env.update(settings)
    return env


RU = environment(LANG="ru_RU.UTF-8")
EN = environment(LANG="C")


def run(args, env):
    done = subprocess.run([predict, *args], capture_output=True, env=env, cwd=scratch, timeout=300)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


if "ru_RU.utf8" not in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout:
    print("no ru_RU.UTF-8 locale: skipped")
    sys.exit(77)

sites = os.path.join(scratch, "messages-sites.txt")
with open(sites, "w", encoding="utf-8") as f:
    f.write("Москва, 37.57, 55.75\nДалеко, 300, 10\n")
unwritable = os.path.join(scratch, "no-such-folder", "out.txt")
PERIOD = ["--from", "2027-01-01", "--to", "2027-01-02"]
PLACE = ["--lon", "37.6", "--lat", "55.75"]

# (arguments, exit status, the Russian, the English)
CASES = [
    (["--mag", "3"], 2, "--mag принимает предел от 5 до 16 с шагом 0.1, а не '3'",
     "--mag takes a limit from 5 to 16 in steps of 0.1, not '3'"),
    (["--frobnicate"], 2, "неизвестный аргумент '--frobnicate'", "unknown argument '--frobnicate'"),
    (["--lon", "200", "--lat", "1", *PERIOD], 2, "--lon принимает десятичные градусы от -180 до 180, а не '200'",
     "--lon takes decimal degrees from -180 to 180, not '200'"),
    ([*PLACE, *PERIOD, "--mag", "7", "--mag", "8"], 2,
     "параметр --mag задан дважды: задайте его один раз (повторять можно только --star)",
     "option --mag is given twice: give it once (only --star may be repeated)"),
    ([*PLACE, "--from", "2027-01-01"], 2, "укажите период: --from и --to", "give the period: --from and --to"),
    ([*PLACE, *PERIOD, "--output"], 2, "параметр --output требует значения", "option --output needs a value"),
    (["--place", "Nowhere", *PERIOD], 2, "пункта 'Nowhere' нет в списке пунктов",
     "no place 'Nowhere' in the places list"),
    ([*PLACE, "--from", "2027-01-03", "--to", "2027-01-02"], 2,
     "период кончается раньше, чем начинается: --from 2027-01-03 позже --to 2027-01-02",
     "the period ends before it begins: --from 2027-01-03 is after --to 2027-01-02"),
    ([*PLACE, *PERIOD, "--star", "Nostar"], 2, "звезды 'Nostar' нет в каталоге tarvin.dat",
     "no star 'Nostar' in the catalogue tarvin.dat"),
    ([*PLACE, *PERIOD, "--star", "Venus", "--method", "fast"], 2,
     "'Venus' — планета: планеты рассчитываются только с --method reference",
     "'Venus' is a planet: planets go with --method reference only"),
    ([*PLACE, *PERIOD, "--catalogue", "nothere.dat"], 1,
     "не удается открыть каталог звезд nothere.dat (ни в текущей папке, ни в ",
     "cannot open the star catalogue nothere.dat (neither in the current folder nor in "),
    ([*PLACE, *PERIOD, "--output", unwritable], 1, f"не удается записать {unwritable}: ",
     f"cannot write {unwritable}: "),
    ([*PLACE, *PERIOD, "--method", "normal"], 0, "tarvin-predict: оценке ET - UT на 2027 год нельзя доверять; берется ",
     "tarvin-predict: the estimate of ET - UT for 2027 is not trusted; using "),
    (["--grazes", "--region", "1,2,3", *PERIOD], 2, "--region принимает LON1,LAT1,LON2,LAT2 в градусах",
     "--region takes LON1,LAT1,LON2,LAT2 in degrees"),
    (["--grazes", "--method", "fast", "--region", "1,2,3,4", *PERIOD], 2, "--method не сочетается с --grazes",
     "--method does not go with --grazes"),
    (["--map", "x.txt", "--star", "alf Tau", *PLACE, *PERIOD], 2,
     "--map принимает имя файла с окончанием .svg, .png или .pdf, а не 'x.txt'",
     "--map takes a file name ending in .svg, .png or .pdf, not 'x.txt'"),
    # A refused line of a sites file, and the count of them in a message
    # whose translation puts its two values the other way round.
    (["--sites", sites, *PERIOD, "--method", "normal", "--delta-t", "69"], 1,
     f"{sites}:2: долгота 300 не между -180 и 180; строка пропущена\n"
     f"tarvin-predict: строк файла пунктов {sites} не прочитано: 1; остальные пункты рассчитаны",
     f"{sites}:2: longitude 300 is not between -180 and 180; the line is left out\n"
     f"tarvin-predict: 1 line(s) of the sites file {sites} could not be read; the other places were computed"),
]
for args, status, russian, english in CASES:
    for env, text, other, language in ((RU, russian, english, "ru"), (EN, english, russian, "C")):
        code, _, err = run(args, env)
        check(code == status, f"{language} {args}: exit status {code}, not {status}")
        check(text in err, f"{language} {args}: {text!r} not in {err!r}")
        check(other not in err, f"{language} {args}: the other language's {other!r} in {err!r}")
        if status == 2:
            usage = "Вызов: tarvin-predict" if env is RU else "Usage: tarvin-predict"
            check(usage in err, f"{language} {args}: no {usage!r} after the usage error")

# The classic program's Russian is the same in both languages; the years
# added to it are in the language.
for env, years in ((RU, "(1750 – 2250 гг.)"), (EN, "(1750 to 2250)")):
    code, _, err = run([*PLACE, "--from", "1600-01-01", "--to", "1600-01-02"], env)
    check(code == 2 and f"Внимание ! Расчеты могут быть проведены на интервале 2000 ± 250 лет {years}\n" in err,
          f"the period's warning of the classic program: {code} {err!r}")

# --help: the options' column where the English has it, every line of it
# translated, the synopsis's options as they are.
_, en_help, _ = run(["--help"], EN)
_, ru_help, _ = run(["--help"], RU)
label = lambda line: line[:21] if line.startswith("  --") else None
en_labels = [label(l) for l in en_help.splitlines() if label(l)]
ru_labels = [label(l) for l in ru_help.splitlines() if label(l)]
check(en_labels == ru_labels and len(en_labels) > 20, f"the options of --help differ: {en_labels} {ru_labels}")
check(ru_help.startswith("Вызов: tarvin-predict (--place NAME"), "the Russian --help's synopsis")
check("  --place NAME       пункт из tarvin.plc в текущей папке" in ru_help, "the Russian --place entry")
check("Код завершения:" in ru_help and "Exit status:" not in ru_help, "the Russian exit statuses")
shared = set(en_help.splitlines()) & set(ru_help.splitlines())
prose = [l for l in shared if l.strip() and not l.lstrip().startswith(("[", "|", "--", "Москва", "Station"))]
check(prose == [], f"lines of --help left in English: {prose}")

# The grazes' --help: its options' column as the English has it, its text
# in Russian.
_, en_grazes, _ = run(["--grazes", "--help"], EN)
_, ru_grazes, _ = run(["--grazes", "--help"], RU)
check([label(l) for l in en_grazes.splitlines() if label(l)] == [label(l) for l in ru_grazes.splitlines() if label(l)],
      "the options of --grazes --help differ")
check(ru_grazes.startswith("Вызов: tarvin-predict --grazes") and "Выводит северные и южные границы" in ru_grazes,
      "the Russian --grazes --help")

# How the language is chosen: gettext's order of the variables, and English
# for a locale that is not installed.
CHOICES = [
    (dict(LANG="ru_RU.UTF-8"), "ru"),
    (dict(LC_ALL="ru_RU.UTF-8"), "ru"),
    (dict(LANG="C", LC_MESSAGES="ru_RU.UTF-8"), "ru"),
    (dict(LANG="ru_RU.UTF-8", LC_MESSAGES="C"), "en"),
    (dict(LANG="ru_RU.UTF-8", LC_ALL="C.UTF-8"), "en"),
    (dict(LANG="ru_RU.UTF-8", LANGUAGE="en"), "en"),
    (dict(LANG="C"), "en"),
    (dict(LANG="C.UTF-8"), "en"),
    (dict(LANG="de_DE.UTF-8"), "en"),
    ({}, "en"),
]
for settings, language in CHOICES:
    _, _, err = run(["--frobnicate"], environment(**settings))
    said = "ru" if "неизвестный аргумент" in err else "en" if "unknown argument" in err else "?"
    check(said == language, f"{settings}: messages in {said}, not {language}")

# Numbers keep the C locale's point in every language: the same bytes of
# the csv and of the table under ru_RU (whose decimal separator is a comma),
# a value typed with a point read as before.
RUN = ["--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-12", "--delta-t", "69.5", "--mag", "6.5",
       "--method", "normal"]
for fmt in ("csv", "table"):
    reference = run([*RUN, "--format", fmt], EN)
    for env in (RU, environment(LC_ALL="ru_RU.UTF-8")):
        got = run([*RUN, "--format", fmt], env)
        check(reference[0] == 0 and got[:2] == reference[:2], f"--format {fmt} differs under {env.get('LANG')}")
    check(fmt != "csv" or ",69.5," in reference[1], "the csv's delta_t with its point")

# A map's file, whose coordinates and projection are written with printf's
# numbers, is the same file in both languages; only its message on standard
# error is told in the language.
maps = {}
for env, name in ((EN, "C"), (RU, "ru"), (environment(LC_ALL="ru_RU.UTF-8"), "ru-all")):
    svg = os.path.join(scratch, f"messages-map-{name}.svg")
    code, _, err = run([*PLACE, "--from", "2027-01-18", "--to", "2027-01-18", "--star", "SAO 76472", "--mag", "8",
                      "--map", svg], env)
    told = ("карта покрытия SAO 76472 2027-01-18 — в " if env is not EN else
            "the map of the occultation of SAO 76472 on 2027-01-18 is in ")
    check(code == 0 and told + svg in err, f"the map under {name}: {code} {err!r}")
    with open(svg, "rb") as f:
        maps[name] = f.read()
check(maps["C"] == maps["ru"] == maps["ru-all"] and b"+proj=robin" in maps["C"], "the map differs under ru_RU")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(CASES)} messages in two languages, {len(CHOICES)} environments; {len(failures)} failures")
sys.exit(1 if failures else 0)
