/*
 * Turns the command line of a prediction run into a CliOptions and holds the help text.
 * ParseCliOptions walks the arguments once, checking the form and range of a value as it is read,
 * with ParseReal and ParseDate for numbers and dates. Only after that loop does it test how the
 * options fit together, so an option may stand before or after the one it depends on. A fault ends
 * the parse with an empty result and one sentence in the caller's error string. No file is opened:
 * places, stars and file names are kept as text for the caller to look up.
 */
#include "app/cli_options.h"

#include <algorithm>
#include <cmath>

#include "astro/textformat.h"
#include "base/printable.h"
#include "predict/events.h"

namespace app {

// The index goes to TraitsOf without a range check here, so pass one that came from
// predict::AccuracyIndex, as CliOptions::AccuracyIndex does after --method.
const char* MethodKey(int accuracyIndex) { return predict::TraitsOf(accuracyIndex).Key; }

// The ranges and defaults in this text are typed by hand: a change to a check in ParseCliOptions
// needs the same change here. --map and --grazes are described too, yet ParseCliOptions knows
// neither and would answer "unknown argument"; they have to be handled before it is called, as
// RunOccultationMap does with --map.
const char* CliUsage() {
  return "Usage: tarvin-predict (--place NAME | --lon DEG --lat DEG [--name TEXT]\n"
         "                       | --sites FILE)\n"
         "                      --from YYYY-MM-DD --to YYYY-MM-DD\n"
         "                      [--mag 5..16] [--method fast|normal|precise|reference]\n"
         "                      [--height METRES] [--delta-t SECONDS] [--threads N]\n"
         "                      [--catalogue FILE] [--star NAME]...\n"
         "                      [--output FILE [--append | --overwrite]]\n"
         "                      [--format table|csv|json|ics]\n"
         "                      [--min-altitude DEG] [--sun-altitude DEG] [--per-event]\n"
         "                      [--map FILE.svg|FILE.png|FILE.pdf]\n"
         "                      [--planets | --planets-only]\n"
         "\n"
         "Predicts the occultations of catalogue stars by the Moon for one period, at\n"
         "one place or at every place of a sites file, and prints the results table (or\n"
         "csv, json or ics).\n"
         "\n"
         "  --place NAME       a place of tarvin.plc in the current folder, else of the\n"
         "                     built-in list\n"
         "  --lon, --lat DEG   the place in decimal degrees, east and north positive\n"
         "  --name TEXT        the place's name in the title (with --lon and --lat)\n"
         "  --sites FILE       every place of FILE in one run, one table after the\n"
         "                     other (below)\n"
         "  --from, --to       first and last date of the period, years 1750 to 2250\n"
         "  --mag              limiting magnitude from 5 to 16 in steps of 0.1, e.g. 10.5\n"
         "                     (default 7)\n"
         "  --method           calculation method (default reference: the Moon and the\n"
         "                     Sun from the Swiss Ephemeris files, the stars reduced in\n"
         "                     full, a measured ET - UT)\n"
         "  --height METRES    the place's height above the WGS 84 ellipsoid (default 0;\n"
         "                     reference only; not with --sites, whose lines carry their\n"
         "                     own heights)\n"
         "  --delta-t          ET - UT in seconds (default: for the middle of the period,\n"
         "                     the measured value with the reference method, else the\n"
         "                     estimate of the other methods)\n"
         "  --catalogue FILE   star catalogue: a path, or the name of a file beside the\n"
         "                     program (default tarvin.dat)\n"
         "  --star NAME        only the events of the star of that name, letter case and\n"
         "                     runs of blanks aside (\"eta Tau\", \"sao 138935\"); may be\n"
         "                     given more than once; the name of a planet (Russian or\n"
         "                     Latin: Венера, Venus) asks for the planets (--planets)\n"
         "  --output FILE      write into FILE instead of standard output: the table as\n"
         "                     code page 866 with CR LF, the other formats as UTF-8;\n"
         "                     --append (the default, except for ics) adds to it (a csv\n"
         "                     header only into an empty file), --overwrite replaces it\n"
         "  --format           table (default): the results table; csv: RFC 4180 rows\n"
         "                     with every circumstance of each event; json: the same as\n"
         "                     JSON Lines; ics: an iCalendar file, one event per\n"
         "                     occultation (replaces FILE; no --append)\n"
         "  --min-altitude DEG a contact must be higher than this (default 5)\n"
         "  --sun-altitude DEG the Sun must be lower than this (default: sine below -0.1,\n"
         "                     about -5.7)\n"
         "  --per-event        judge each contact by its own altitude and Sun, not the\n"
         "                     pair by one contact's altitude and the Sun at the middle\n"
         "  --planets          the planets too (Меркурий to Нептун), Плутон and Церера,\n"
         "                     Паллада, Юнона, Веста: the centre's contacts as table\n"
         "                     lines, the disc's four in csv, json and ics; reference\n"
         "                     method only (the other methods list no planets)\n"
         "  --planets-only     the planets alone, no catalogue star\n"
         "  --threads N        threads that share the stars (default: the machine's\n"
         "                     cores); the table is the same with any number\n"
         "  --help             this text\n"
         "  --map FILE         with --star: instead of the table, a world map of each\n"
         "                     occultation of the star in the period (FILE, or FILE-1,\n"
         "                     FILE-2, ... before the extension for several; .svg, .png\n"
         "                     or .pdf): the band between the northern and southern\n"
         "                     limits by the reference method, shaded where the Moon is\n"
         "                     up and where the event is seen in darkness (--min-altitude,\n"
         "                     --sun-altitude), the curves of the Moon at that altitude\n"
         "                     and at 0 degrees and of the Sun at its limit, -6 and -12\n"
         "                     degrees, the central line with UT every 10 minutes, and\n"
         "                     the place or the places of --sites marked\n"
         "  --grazes           the limit lines of the grazes that cross a region instead\n"
         "                     (tarvin-predict --grazes --help)\n"
         "\n"
         "A sites file holds one place a line: name, longitude east, latitude north and,\n"
         "if wanted, the height in metres, separated by commas, with decimal points:\n"
         "    # my stations\n"
         "    Москва, 37.57, 55.75, 150\n"
         "    Station 4 (Kiev), 30.52, 50.45\n"
         "'#' starts a comment; blank lines are skipped. A line that cannot be read is\n"
         "reported with its number and left out, the other places are computed, and the\n"
         "exit status is then 1. Each place gets its table, as a run for it alone would\n"
         "print it (csv, json and ics carry the place in every row). The height is used\n"
         "by --method reference; the others compute at sea level.\n"
         "\n"
         "The run starts at 0 h UT of the day before --from and ends at 0 h UT of the\n"
         "day after --to. The Moon is fitted in 10-day chunks counted from that start,\n"
         "so another --from shifts the chunks and moves a contact by a few seconds in\n"
         "the precise method (up to a minute, for grazing contacts two, in the normal\n"
         "method; more in the fast one). The reference method evaluates its ephemeris\n"
         "to a fraction of a second wherever the chunks lie.\n"
         "\n"
         "Catalogues beside the program: tarvin.dat, 4,427 stars to 8.0 mag (the\n"
         "default), and zodiac105.dat, 58,154 stars to 10.5 mag, whose stars to 8.0 mag\n"
         "are those of tarvin.dat; both hold the stars within 7 degrees of the ecliptic.\n"
         "A star is named by its Bayer or Flamsteed designation (alf Tau, 77 Psc A),\n"
         "else by its SAO number (SAO 138935), else by its Hipparcos number\n"
         "(HIP 79363 A), else by its J2000 coordinates (J145611-202320).\n"
         "\n"
         "Exit status:\n"
         "  0  the run was done and its results written (an empty table too)\n"
         "  1  the run failed, and nothing was written: a file that cannot be read or\n"
         "     written, a catalogue without its epoch line, an ephemeris file missing\n"
         "     or damaged, a run stopped midway; or some input was refused: lines of\n"
         "     the sites file or of the catalogue that could not be read were left\n"
         "     out, and the other places and stars were computed and written\n"
         "  2  a usage error: an unknown option, a value out of range, a place or a\n"
         "     star that is not found; nothing was computed\n";
}

namespace {

// Stores the scanner's value even when it returns false, so a caller must test the result before
// it uses the number. An empty text and one with a leading space are refused here, whatever the
// scanner says of them.
bool ParseReal(const std::string& text, Real& value) {
  const astro::Scanned<Real> scanned = astro::ScanReal(text);
  value = scanned.Value;
  return scanned.Ok() && !text.empty() && text.front() != ' ';
}

// Takes exactly ten characters, so 2024-3-5 fails on its length. The fields are stored before the
// day is judged, so after a false result the date may already be overwritten. Any year of four
// digits passes here.
bool ParseDate(const std::string& text, CliDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Digits are checked one by one because std::stoi alone would take "+5" or " 5" for a month and
  // would throw on letters. After this loop the three conversions can neither throw nor overflow.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  date.Year = std::stoi(text.substr(0, 4));
  date.Month = std::stoi(text.substr(5, 2));
  date.Day = std::stoi(text.substr(8, 2));
  // The upper bound for the day depends on both other fields, so it is tested last: 2023-04-31 has
  // the right shape but fails here, as April has 30 days.
  return date.Day >= 1 && date.Day <= astro::DaysInMonth(date.Month, date.Year);
}

}  // namespace

// On success error is left as the caller had it; on failure it holds the first fault met, and the
// options read so far are dropped. A single-valued option given twice keeps its last value (--mag
// 7 --mag 9 leaves 90 tenths), while each --star adds a name.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  CliOptions o;
  // The dates are plain CliDate values that cannot say whether they were set, so two flags record
  // it. haveAppend waits here until the checks after the loop have passed.
  bool haveFrom = false, haveTo = false, haveAppend = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because it is cut at the '=' below while args[i] has to stay whole for the message
    // about an unknown argument.
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    // Only an argument that begins with "--" is split, and at its first '=': --name=a=b gives the
    // option --name and the value "a=b". With --name= the value is present but empty, which is not
    // the same as a missing one.
    if (const std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    // Moves i past the value it takes, so a branch may call it only once. The next argument is
    // taken whatever it looks like, which lets --lon -37.5 work without an '='.
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      error = "option " + option + " needs a value";
      return std::nullopt;
    };
    // A value that names a file: it may not be empty.
    const auto fileName = [&]() -> std::optional<std::string> {
      const auto v = value();
      // A missing value passes through with the message value() has set; only a value that was
      // given and is empty, as in --output=, gets the message about a file name.
      if (v && v->empty()) {
        error = option + " needs a file name";
        return std::nullopt;
      }
      return v;
    };
    // For options that stand alone: --append=no is an error, since ignoring the text after '='
    // would switch on what the user meant to switch off.
    const auto flag = [&]() {
      if (inlineValue) {
        error = "option " + option + " takes no value";
        return false;
      }
      return true;
    };
    if (option == "--help" || option == "-h") {
      if (!flag()) return std::nullopt;
      // The loop goes on, so a fault in a later argument is reported in place of the help.
      o.Help = true;
    } else if (option == "--place") {
      const auto v = value();
      if (!v) return std::nullopt;
      o.Place = *v;
    } else if (option == "--lon" || option == "--lat") {
      const auto v = value();
      if (!v) return std::nullopt;
      Real x;
      // One branch serves both options, and the bounds themselves are allowed: --lon 180 passes,
      // --lat 95 does not.
      const Real limit = option == "--lon" ? 180 : 90;
      if (!ParseReal(*v, x) || std::fabs(x) > limit) {
        // The cast to int makes the message read "-180 to 180"; std::to_string of a floating value
        // would add six decimals.
        error = option + " takes decimal degrees from " + std::to_string(static_cast<int>(-limit)) + " to " +
                std::to_string(static_cast<int>(limit)) + ", not '" + *v + "'";
        return std::nullopt;
      }
      (option == "--lon" ? o.LonEast : o.Lat) = x;
    } else if (option == "--name") {
      const auto v = value();
      if (!v) return std::nullopt;
      // The name goes into the table's title and every row as it stands.
      if (base::HasControlCharacter(*v)) {
        error = "--name may not hold control characters (a line end, ESC, ...)";
        return std::nullopt;
      }
      o.Name = *v;
    } else if (option == "--from" || option == "--to") {
      const auto v = value();
      if (!v) return std::nullopt;
      // ParseDate writes straight into the options. A half-written date does no harm, because the
      // whole CliOptions is dropped when the parse fails.
      CliDate& date = option == "--from" ? o.From : o.To;
      if (!ParseDate(*v, date)) {
        error = option + " takes a date YYYY-MM-DD, not '" + *v + "'";
        return std::nullopt;
      }
      (option == "--from" ? haveFrom : haveTo) = true;
    } else if (option == "--mag") {
      const auto v = value();
      if (!v) return std::nullopt;
      // Whole magnitudes or one decimal: 5 to 16 in steps of 0.1.
      const std::string& t = *v;
      // Worked on as text so that the tenths come out exact, with no binary fraction in between:
      // "10.5" splits into 10 and 5 and gives 105, "7" gets the tenth "0" and gives 70. "7."
      // leaves an empty tenth and "7.55" one of two digits, and both are refused.
      const std::size_t point = t.find('.');
      const std::string whole = t.substr(0, point);
      const std::string tenth = point == std::string::npos ? "0" : t.substr(point + 1);
      const auto digits = [](const std::string& d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      // Malformed text becomes -1, which the range test below refuses with the same message as a
      // limit out of range. The bound of two digits comes before std::stoi, so a long number
      // cannot overflow it.
      const int tenths = digits(whole) && whole.size() <= 2 && digits(tenth) && tenth.size() == 1
                             ? std::stoi(whole) * 10 + (tenth[0] - '0')
                             : -1;
      if (tenths < 50 || tenths > 160) {
        error = "--mag takes a limit from 5 to 16 in steps of 0.1, not '" + t + "'";
        return std::nullopt;
      }
      o.MagTenths = tenths;
      // The same limit as a coarse index, with the tenth dropped and the result held to 0..3: 5.9
      // gives 0, 7.0 gives 2, 10.5 would give 5 and is held to 3. MagTenths keeps the exact limit.
      o.MagIndex = std::clamp(tenths / 10 - 5, 0, 3);
    } else if (option == "--sites") {
      const auto v = fileName();
      if (!v) return std::nullopt;
      o.Sites = *v;
    } else if (option == "--threads") {
      const auto v = value();
      if (!v) return std::nullopt;
      // At most four digits reach std::stoi, so it cannot overflow. Anything else becomes 0, which
      // the test below refuses along with a real 0; leading zeros are allowed, so 0016 means 16.
      const bool digits = !v->empty() && v->size() <= 4 &&
                          std::all_of(v->begin(), v->end(), [](char c) { return c >= '0' && c <= '9'; });
      const int n = digits ? std::stoi(*v) : 0;
      if (n < 1 || n > 1024) {
        error = "--threads takes a number of threads from 1 to 1024, not '" + *v + "'";
        return std::nullopt;
      }
      o.Threads = n;
    } else if (option == "--method") {
      const auto v = value();
      if (!v) return std::nullopt;
      // The method is kept as its index, the form TraitsOf wants in the checks after the loop.
      if (const std::optional<predict::Method> m = predict::MethodOfKey(*v))
        o.AccuracyIndex = predict::AccuracyIndex(*m);
      else {
        error = "--method takes fast, normal, precise or reference, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (option == "--height") {
      const auto v = value();
      if (!v) return std::nullopt;
      Real x;
      // Written as a negated "within range" because comparisons with a NaN are false: a NaN is
      // refused this way, while "x < -1000 || x > 10000" would let it through.
      if (!ParseReal(*v, x) || !(x >= -1000 && x <= 10000)) {
        error = "--height takes metres from -1000 to 10000, not '" + *v + "'";
        return std::nullopt;
      }
      o.HeightMetres = x;
    } else if (option == "--delta-t") {
      const auto v = value();
      if (!v) return std::nullopt;
      Real x;
      // The bound itself is excluded, so 999.9 passes and 1000 does not; negative values are
      // allowed. DeltaT stays empty without this option, which tells the run to find the value
      // itself.
      if (!ParseReal(*v, x) || !(std::fabs(x) < 1000)) {
        error = "--delta-t takes seconds below 1000 in magnitude, not '" + *v + "'";
        return std::nullopt;
      }
      o.DeltaT = x;
    } else if (option == "--catalogue") {
      const auto v = value();
      if (!v) return std::nullopt;
      o.Catalogue = *v;
    } else if (option == "--star") {
      const auto v = value();
      if (!v) return std::nullopt;
      // A name of blanks alone is refused, so an entry of o.Stars has some text to look for and an
      // empty list means that no --star was given. The name is stored as typed, and the names of
      // planets are not sorted out here.
      if (v->find_first_not_of(" \t") == std::string::npos) {
        error = "--star needs a star's name";
        return std::nullopt;
      }
      o.Stars.push_back(*v);
    } else if (option == "--output") {
      const auto v = fileName();
      if (!v) return std::nullopt;
      o.Output = *v;
    } else if (option == "--append" || option == "--overwrite") {
      if (!flag()) return std::nullopt;
      // Only noted: --append and --overwrite together are refused after the loop, in whichever
      // order they come.
      if (option == "--append") haveAppend = true;
      else o.Overwrite = true;
    } else if (option == "--format") {
      const auto v = value();
      if (!v) return std::nullopt;
      if (*v == "table") o.Format = OutputFormat::Table;
      else if (*v == "csv") o.Format = OutputFormat::Csv;
      else if (*v == "json") o.Format = OutputFormat::Json;
      else if (*v == "ics") o.Format = OutputFormat::Ics;
      else {
        error = "--format takes table, csv, json or ics, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (option == "--min-altitude" || option == "--sun-altitude") {
      const auto v = value();
      if (!v) return std::nullopt;
      Real x;
      if (!ParseReal(*v, x) || !(std::fabs(x) <= 90)) {
        error = option + " takes degrees from -90 to 90, not '" + *v + "'";
        return std::nullopt;
      }
      (option == "--min-altitude" ? o.MinAltitude : o.SunAltitude) = x;
    } else if (option == "--per-event") {
      if (!flag()) return std::nullopt;
      o.PerEvent = true;
    } else if (option == "--planets" || option == "--planets-only") {
      if (!flag()) return std::nullopt;
      (option == "--planets" ? o.Planets : o.PlanetsOnly) = true;
    } else {
      // No branch has called value() for this argument, so args[i] is still the argument itself
      // and is quoted whole, with any "=..." part.
      error = "unknown argument '" + args[i] + "'";
      return std::nullopt;
    }
  }
  // Help skips the checks below, so --help needs no place or period. A caller has to look at Help
  // first, as the other fields may be unset.
  if (o.Help) return o;
  // A name counts as given only if it is not empty, so --name= passes here and below as if it were
  // left out.
  if (o.Sites && (o.Place || o.LonEast || o.Lat || !o.Name.empty())) {
    error = "give either --sites or one place (--place, or --lon and --lat)";
    return std::nullopt;
  }
  if (o.Sites && o.HeightMetres) {
    error = "--height goes with one place: a sites file gives each place its height";
    return std::nullopt;
  }
  // These tests ask whether an optional holds a value, not what the value is, so --lon 0 counts as
  // given.
  if (o.Place && (o.LonEast || o.Lat)) {
    error = "give either --place or --lon and --lat";
    return std::nullopt;
  }
  // A lone --lon or --lat ends here as well. Past this point exactly one source of places is set:
  // the sites file, the named place, or both coordinates.
  if (!o.Sites && !o.Place && !(o.LonEast && o.Lat)) {
    error = "give the place: --place NAME, or --lon and --lat, or --sites FILE";
    return std::nullopt;
  }
  // --sites with a name was refused above, so after this check a name is left only beside --lon
  // and --lat.
  if (!o.Name.empty() && o.Place) {
    error = "--name goes with --lon and --lat";
    return std::nullopt;
  }
  if (!haveFrom || !haveTo) {
    error = "give the period: --from and --to";
    return std::nullopt;
  }
  // Judged after the loop because --method may follow --height on the command line. The trait
  // OwnMoon decides, not the method's key, and the planets' check below relies on the same trait.
  if (o.HeightMetres && !predict::TraitsOf(o.AccuracyIndex).OwnMoon) {
    error = "--height goes with --method reference only: the other methods take the place at sea level";
    return std::nullopt;
  }
  if (o.Planets && o.PlanetsOnly) {
    error = "give either --planets or --planets-only";
    return std::nullopt;
  }
  if ((o.Planets || o.PlanetsOnly) && !predict::TraitsOf(o.AccuracyIndex).OwnMoon) {
    error = "--planets goes with --method reference only: the other methods list no planets";
    return std::nullopt;
  }
  if (haveAppend && o.Overwrite) {
    error = "give either --append or --overwrite";
    return std::nullopt;
  }
  // Both words say how to treat an existing file, and standard output has none.
  if ((haveAppend || o.Overwrite) && !o.Output) {
    error = "--append and --overwrite go with --output";
    return std::nullopt;
  }
  if (haveAppend && o.Format == OutputFormat::Ics) {
    error = "an iCalendar file holds one calendar: --append does not go with --format ics";
    return std::nullopt;
  }
  // Append and Overwrite both false therefore mean that neither option was given; the choice of a
  // default is left to the code that writes the file.
  o.Append = haveAppend;
  return o;
}

}  // namespace app
