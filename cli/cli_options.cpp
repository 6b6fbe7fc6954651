/*
 * Turns the command line of the table run into a CliOptions or an error text, and words the --help
 * of the same options. One static table of options drives both: the parser looks each argument up
 * there by name and calls the entry's function, which checks the value and stores it, while the
 * help walks the same entries for their labels and texts. Errors travel as strings, an empty one
 * meaning success, and the first one ends the parse. Rules between options are checked once, after
 * the last argument, so the options may come in any order. Messages are translated when shown, so
 * the language must be set before the first of them.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "astro/textformat.h"
#include "base/printable.h"
#include "cli/cli_messages.h"
#include "predict/events.h"
#include "predict/run_method.h"

namespace app {

// The key --method takes for this index: the reverse of what TakeMethod does with MethodOfKey and
// AccuracyIndex.
const char* MethodKey(int accuracyIndex) { return predict::TraitsOf(accuracyIndex).Key; }

namespace {

// An empty text and a leading blank are refused here, whatever the scanner says of them. `value`
// is written even when the result is false, so a caller must test the result before it uses the
// number.
bool ParseReal(const std::string& text, Real& value) {
  const astro::Scanned<Real> scanned = astro::ScanReal(text);
  value = scanned.Value;
  return scanned.Ok() && !text.empty() && text.front() != ' ';
}

// Takes exactly ten characters, so 2024-1-5 is refused, and 2024-02-30 fails against the 29 days
// of that month. The span of years is not judged here: a date of the year 1500 passes, and
// CliPeriod answers for the period. `date` may already be overwritten when the result is false.
bool ParseDate(const std::string& text, CliDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // The eight places left by the two hyphens must be digits before std::stoi sees them: it would
  // accept a sign or a leading blank, and throw where it finds no number.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  date.Year = std::stoi(text.substr(0, 4));
  date.Month = std::stoi(text.substr(5, 2));
  date.Day = std::stoi(text.substr(8, 2));
  return date.Day >= 1 && date.Day <= astro::DaysInMonth(date.Month, date.Year);
}

// What the options have set so far, with the options seen that the checks
// of their combination need.
struct Parsed {
  // The options under construction; ParseCliOptions hands out this member alone, so whatever a
  // caller needs must end up in it.
  CliOptions o;
  // Set when the option was typed. CombinationError needs haveFrom and haveTo to tell a missing
  // date from a given one, and haveAppend is copied into the options only after the checks.
  bool haveFrom = false, haveTo = false, haveAppend = false;
};

// Decides how ParseCliOptions finds the value and what it refuses before Take is called. An empty
// Value still reaches Take, which judges it; an empty FileName does not.
enum class Takes : std::uint8_t {
  Nothing,   // a flag: --per-event
  Value,     // --mag 10.5 or --mag=10.5
  FileName,  // a value that may not be empty
  HelpOnly,  // listed in --help, a run of its own parsed elsewhere (--grazes, --map)
};

// Takes the option's value into the options; an error text when the value
// is refused, else empty.
using TakeValue = std::function<std::string(const std::string& option, const std::string& value, Parsed&)>;

// An option of the command line: its names, what it takes and how, and
// its entry in --help (none when another's entry describes it).
struct CliOption {
  // Each spelling that selects the entry, compared exactly. The first one stands for the option
  // where the parser makes its exception for --star.
  std::vector<std::string> Names;
  Takes Kind;
  // Called once for each time the option is given, with the spelling typed and, for a flag, an
  // empty value. It is empty in HelpOnly entries, which must therefore never be called; FindOption
  // keeps them from the parser.
  TakeValue Take;
  const char* HelpLabel = nullptr;  // the left column: "--place NAME"
  const char* HelpText = nullptr;   // the right column, its lines ended by '\n' but the last
};

// A decimal value within [low, high] (within (low, high) when `open`) into
// `member`; else "OPTION takes RANGE, not 'VALUE'".
TakeValue RealWithin(std::optional<Real> CliOptions::*member, Real low, Real high, bool open, std::string range) {
  // The captures are copies, as the function lives on in the static table long after RealWithin
  // has returned. `range` is kept in English and translated only when an error quotes it.
  return [=](const std::string& option, const std::string& v, Parsed& p) -> std::string {
    Real x;
    // Asks for "not inside" rather than "outside", so a value that compares false with both
    // bounds, as a NaN does, is refused too. With --lon, closed, 180 is taken; with --delta-t,
    // open, 1000 is refused and 999.9 taken.
    if (!ParseReal(v, x) || !(open ? x > low && x < high : x >= low && x <= high))
      return Fill(Tr("%s takes %s, not '%s'"), {option, Tr(range.c_str()), v});
    // Giving the optional a value also records that the option was typed: a --lon of 0 still
    // counts as given in CombinationError.
    p.o.*member = x;
    return {};
  };
}

// Makes the function for one end of the period. The date is parsed straight into the options, and
// `seen` is set only when it was accepted; a refused date may leave the member half changed, which
// does no harm because the error ends the parse and the options are dropped.
TakeValue DateInto(CliDate CliOptions::*date, bool Parsed::*seen) {
  return [=](const std::string& option, const std::string& v, Parsed& p) -> std::string {
    if (!ParseDate(v, p.o.*date)) return Fill(Tr("%s takes a date YYYY-MM-DD, not '%s'"), {option, v});
    p.*seen = true;
    return {};
  };
}

// Takes the text unchecked, an empty one included: --place= leaves a member that holds an empty
// string and so counts as given. Options that may not be empty are marked Takes::FileName, which
// stops them before this is called.
TakeValue TextInto(std::optional<std::string> CliOptions::*member) {
  return [=](const std::string&, const std::string& v, Parsed& p) -> std::string {
    p.o.*member = v;
    return {};
  };
}

// A flag can only be switched on; the value passed is empty and ignored, since the parser has
// already refused one written with '='.
TakeValue FlagInto(bool CliOptions::*member) {
  return [=](const std::string&, const std::string&, Parsed& p) -> std::string {
    p.o.*member = true;
    return {};
  };
}

// Guards the std::stoi calls below: no sign, blank or empty text gets through. It puts no bound on
// the length, so each caller limits the number of digits itself to keep std::stoi from
// overflowing.
bool AllDigits(const std::string& d) {
  return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whole magnitudes or one decimal: 5 to 16 in steps of 0.1.
std::string TakeMag(const std::string&, const std::string& t, Parsed& p) {
  // Worked in whole tenths, never in floating point, so every step of 0.1 is exact. "10.5" splits
  // into "10" and "5" and gives 105; "7" has no point, takes the tenth "0" and gives 70.
  const std::size_t point = t.find('.');
  const std::string whole = t.substr(0, point);
  const std::string tenth = point == std::string::npos ? "0" : t.substr(point + 1);
  // Malformed text becomes -1, which the range test below refuses with the same message as a limit
  // out of range. So "10.", ".5", "10.55" and "1.2.3" all fail here, as each part must be digits
  // and the tenth exactly one.
  const int tenths = AllDigits(whole) && whole.size() <= 2 && AllDigits(tenth) && tenth.size() == 1
                         ? std::stoi(whole) * 10 + (tenth[0] - '0')
                         : -1;
  if (tenths < 50 || tenths > 160) return Fill(Tr("--mag takes a limit from 5 to 16 in steps of 0.1, not '%s'"), {t});
  p.o.MagTenths = tenths;
  // A coarser index from 0 to 3 by whole magnitudes, derived from the same limit: 50 gives 0, 79
  // gives 7 - 5 = 2, and everything from 80 up is held at 3 (105 gives 10 - 5 = 5, clamped). The
  // two members must be set together.
  p.o.MagIndex = std::clamp(tenths / 10 - 5, 0, 3);
  return {};
}

std::string TakeThreads(const std::string&, const std::string& v, Parsed& p) {
  // At most four digits, so std::stoi cannot overflow; anything else becomes 0 and is refused by
  // the range test. Leading zeros count towards the four: 0008 is 8, 00008 is refused.
  const int n = AllDigits(v) && v.size() <= 4 ? std::stoi(v) : 0;
  if (n < 1 || n > 1024) return Fill(Tr("--threads takes a number of threads from 1 to 1024, not '%s'"), {v});
  p.o.Threads = n;
  return {};
}

// The methods' keys in the order of the table: "fast|normal|...", or
// "fast, normal, ... or reference".
std::string MethodKeys(const char* between, const char* beforeLast) {
  // Before each key but the first goes a separator: `beforeLast` ahead of the final key, `between`
  // ahead of the others. Three keys a, b, c with ", " and " or " give "a, b or c"; CliUsage passes
  // "|" for both. A new method thus reaches the help and the error text from the traits table.
  std::string keys;
  for (int k = 0; k < predict::kMethodCount; ++k)
    keys += std::string(k == 0 ? "" : k + 1 < predict::kMethodCount ? between : beforeLast) + predict::TraitsOf(k).Key;
  return keys;
}

// Stored as the index rather than the enumerator, because the index is what RunMethodOf and
// TraitsOf are asked with afterwards.
std::string TakeMethod(const std::string&, const std::string& v, Parsed& p) {
  const std::optional<predict::Method> m = predict::MethodOfKey(v);
  if (!m) return Fill(Tr("--method takes %s, not '%s'"), {MethodKeys(", ", Tr(" or ")), v});
  p.o.AccuracyIndex = predict::AccuracyIndex(*m);
  return {};
}

std::string TakeFormat(const std::string&, const std::string& v, Parsed& p) {
  // The names are matched exactly, letter case included, so "CSV" is refused. The error text below
  // spells the list out by hand and has to follow any change made here.
  static const std::pair<const char*, OutputFormat> kFormats[] = {{"table", OutputFormat::Table},
                                                                  {"csv", OutputFormat::Csv},
                                                                  {"json", OutputFormat::Json},
                                                                  {"ics", OutputFormat::Ics}};
  for (const auto& [name, format] : kFormats) {
    if (v == name) {
      p.o.Format = format;
      return {};
    }
  }
  return Fill(Tr("--format takes table, csv, json or ics, not '%s'"), {v});
}

// The name goes into the table's title and every row as it stands.
std::string TakeName(const std::string&, const std::string& v, Parsed& p) {
  // A line end inside the name would split a row of the table. An empty name passes and is then
  // the same as none, since CombinationError looks only at whether Name is empty.
  if (base::HasControlCharacter(v)) return Tr("--name may not hold control characters (a line end, ESC, ...)");
  p.o.Name = v;
  return {};
}

std::string TakeStar(const std::string&, const std::string& v, Parsed& p) {
  // Refuses a name of blanks and tabs alone; any other is kept just as typed. Names add up in the
  // order given and repeats are not merged, so the same star named twice makes two entries, which
  // --moon-view then refuses.
  if (v.find_first_not_of(" \t") == std::string::npos) return Tr("--star needs a star's name");
  p.o.Stars.push_back(v);
  return {};
}

std::string TakeOptics(const std::string&, const std::string& v, Parsed& p) {
  // Kept as text, and CombinationError recognises the option by a value other than "direct". So
  // --optics direct passes without --moon-view, while --optics inverted does not.
  if (v != "direct" && v != "inverted" && v != "mirrored")
    return Fill(Tr("--optics takes direct, inverted or mirrored, not '%s'"), {v});
  p.o.Optics = v;
  return {};
}

// The options in the order of --help.
const std::vector<CliOption>& Options() {
  // Built once, at the first call, and never changed, so the pointers FindOption returns stay
  // valid and can be compared to tell options apart. The help texts are only marked with N_ here
  // and translated by OptionsHelp. An entry without a label, such as --lat, is described by the
  // entry of its partner.
  static const std::vector<CliOption> options = {
      {{"--place"},
       Takes::Value,
       TextInto(&CliOptions::Place),
       "--place NAME",
       N_("a place of tarvin.plc in the current folder, else of the\nbuilt-in list")},
      {{"--lon"},
       Takes::Value,
       RealWithin(&CliOptions::LonEast, -180, 180, false, N_("decimal degrees from -180 to 180")),
       "--lon, --lat DEG",
       N_("the place in decimal degrees, east and north positive")},
      {{"--lat"}, Takes::Value, RealWithin(&CliOptions::Lat, -90, 90, false, N_("decimal degrees from -90 to 90"))},
      {{"--name"}, Takes::Value, TakeName, "--name TEXT", N_("the place's name in the title (with --lon and --lat)")},
      {{"--sites"},
       Takes::FileName,
       TextInto(&CliOptions::Sites),
       "--sites FILE",
       N_("every place of FILE in one run, one table after the\nother (below)")},
      {{"--from"},
       Takes::Value,
       DateInto(&CliOptions::From, &Parsed::haveFrom),
       "--from, --to",
       N_("first and last date of the period, years 1750 to 2250")},
      {{"--to"}, Takes::Value, DateInto(&CliOptions::To, &Parsed::haveTo)},
      {{"--mag"},
       Takes::Value,
       TakeMag,
       "--mag",
       N_("limiting magnitude from 5 to 16 in steps of 0.1, e.g. 10.5\n(default 7)")},
      {{"--method"},
       Takes::Value,
       TakeMethod,
       "--method",
       N_("calculation method (default reference: the Moon and the\nSun from the Swiss Ephemeris files, the stars "
          "reduced "
          "in\nfull, a measured ET - UT)")},
      {{"--height"},
       Takes::Value,
       RealWithin(&CliOptions::HeightMetres, -1000, 10000, false, N_("metres from -1000 to 10000")),
       "--height METRES",
       N_("the place's height above the WGS 84 ellipsoid (default 0;\nreference only; not with --sites, whose lines "
          "carry "
          "their\nown heights)")},
      {{"--delta-t"},
       Takes::Value,
       RealWithin(&CliOptions::DeltaT, -1000, 1000, true, N_("seconds below 1000 in magnitude")),
       "--delta-t",
       N_("ET - UT in seconds (default: for the middle of the period,\nthe measured value with the reference method, "
          "else "
          "the\nestimate of the other methods)")},
      {{"--catalogue"},
       Takes::Value,
       TextInto(&CliOptions::Catalogue),
       "--catalogue FILE",
       N_("star catalogue: a path, or the name of a file beside the\nprogram (default tarvin.dat)")},
      {{"--star"},
       Takes::Value,
       TakeStar,
       "--star NAME",
       N_("only the events of the star of that name, letter case and\nruns of blanks aside (\"eta Tau\", \"sao "
          "138935\"); "
          "may be\ngiven more than once; the name of a planet (Russian or\nLatin: Венера, Venus) asks for the planets "
          "(--planets)")},
      {{"--output"},
       Takes::FileName,
       TextInto(&CliOptions::Output),
       "--output FILE",
       N_("write into FILE instead of standard output: the table as\ncode page 866 with CR LF, the other formats as "
          "UTF-8;\n--append (the default, except for ics) adds to it (a csv\nheader only into an empty file), "
          "--overwrite "
          "replaces it")},
      {{"--append"},
       Takes::Nothing,
       [](const std::string&, const std::string&, Parsed& p) {
         // FlagInto reaches only members of CliOptions, and this flag lives in Parsed, hence a
         // function of its own.
         p.haveAppend = true;
         return std::string();
       }},
      {{"--overwrite"}, Takes::Nothing, FlagInto(&CliOptions::Overwrite)},
      {{"--format"},
       Takes::Value,
       TakeFormat,
       "--format",
       N_("table (default): the results table; csv: RFC 4180 rows\nwith every circumstance of each event; json: the "
          "same "
          "as\nJSON Lines; ics: an iCalendar file, one event per\noccultation (replaces FILE; no --append)")},
      {{"--min-altitude"},
       Takes::Value,
       RealWithin(&CliOptions::MinAltitude, -90, 90, false, N_("degrees from -90 to 90")),
       "--min-altitude DEG",
       N_("a contact must be higher than this (default 5)")},
      {{"--sun-altitude"},
       Takes::Value,
       RealWithin(&CliOptions::SunAltitude, -90, 90, false, N_("degrees from -90 to 90")),
       "--sun-altitude DEG",
       N_("the Sun must be lower than this (default: sine below -0.1,\nabout -5.7)")},
      {{"--per-event"},
       Takes::Nothing,
       FlagInto(&CliOptions::PerEvent),
       "--per-event",
       N_("judge each contact by its own altitude and Sun, not the\npair by one contact's altitude and the Sun at the "
          "middle")},
      {{"--planets"},
       Takes::Nothing,
       FlagInto(&CliOptions::Planets),
       "--planets",
       N_("the planets too (Меркурий to Нептун), Плутон and Церера,\nПаллада, Юнона, Веста: the centre's contacts as "
          "table\nlines, the disc's four in csv, json and ics; reference\nmethod only (the other methods list no "
          "planets)")},
      {{"--planets-only"},
       Takes::Nothing,
       FlagInto(&CliOptions::PlanetsOnly),
       "--planets-only",
       N_("the planets alone, no catalogue star")},
      {{"--threads"},
       Takes::Value,
       TakeThreads,
       "--threads N",
       N_("threads that share the stars (default: the machine's\ncores); the table is the same with any number")},
      {{"--moon-view"},
       Takes::FileName,
       TextInto(&CliOptions::MoonView),
       "--moon-view FILE",
       N_("with one --star: instead of the table, a picture of the\nMoon at each occultation of the star (FILE, or "
          "FILE-1,\nFILE-2, ... before the extension for several; .svg, .png\nor .pdf): the sunlit part, the bright "
          "and dark limbs,\nthe cusps, the star's path with its contacts, north, east\nand the zenith; with north up "
          "and with the zenith up")},
      {{"--optics"},
       Takes::Value,
       TakeOptics,
       "--optics",
       N_("how the zenith-up picture of --moon-view is turned: direct\n(default, as the eye sees it), inverted (a "
          "telescope) or\nmirrored (a telescope with a star diagonal)")},
      {{"--help", "-h"}, Takes::Nothing, FlagInto(&CliOptions::Help), "--help", N_("this text")},
      {{"--map"},
       Takes::HelpOnly,
       nullptr,
       "--map FILE",
       N_("with --star: instead of the table, a world map of each\noccultation of the star in the period (FILE, or "
          "FILE-1,\n"
          "FILE-2, ... before the extension for several; .svg, .png\nor .pdf): the band between the northern and "
          "southern\n"
          "limits by the reference method, shaded where the Moon is\nup and where the event is seen in darkness "
          "(--min-altitude,\n--sun-altitude), the curves of the Moon at that altitude\nand at 0 degrees and of the Sun "
          "at "
          "its limit, -6 and -12\ndegrees, the central line with UT every 10 minutes, and\nthe place or the places of "
          "--sites marked")},
      {{"--grazes"},
       Takes::HelpOnly,
       nullptr,
       "--grazes",
       N_("the limit lines of the grazes that cross a region instead\n(tarvin-predict --grazes --help)")},
  };
  return options;
}

// Null for a name not in the table and also for the HelpOnly entries: --map and --grazes appear in
// the help, yet ParseCliOptions would call them unknown arguments. The name must come without any
// "=value", as the match is exact.
const CliOption* FindOption(const std::string& name) {
  for (const CliOption& option : Options()) {
    if (option.Kind != Takes::HelpOnly &&
        std::find(option.Names.begin(), option.Names.end(), name) != option.Names.end())
      return &option;
  }
  return nullptr;
}

// The options' entries of --help: the label in a column of 19, the text
// beside it, its further lines under its first.
std::string OptionsHelp() {
  constexpr std::size_t kLabelColumn = 19;
  // 21 blanks, the two before the label and the 19 of its column, so that further lines of a text
  // begin under its first.
  const std::string indent(2 + kLabelColumn, ' ');
  std::string out;
  for (const CliOption& option : Options()) {
    if (option.HelpLabel == nullptr) continue;
    std::string label = option.HelpLabel;
    // Pads a label to 19 characters but leaves at least one blank after it: "--min-altitude DEG"
    // has 18 and gets one, and a label of 19 would grow to 20, moving only its first line of text
    // to the right.
    label.resize(std::max(kLabelColumn, label.size() + 1), ' ');
    out += "  " + label;
    // The indent must follow the translated text's own line ends, so it is put in here rather than
    // written into the texts. An entry with a label must have a HelpText too, as a null one cannot
    // be made into a string.
    for (const char c : std::string(Tr(option.HelpText))) {
      out += c;
      if (c == '\n') out += indent;
    }
    out += '\n';
  }
  return out;
}

// The combinations of options that do not go together, in the order
// checked; empty when the options go together.
std::string CombinationError(const Parsed& p) {
  const CliOptions& o = p.o;
  // The conditions are all evaluated before the first is looked at, so none may count on an
  // earlier one having been false. Their order decides which message is shown when several apply:
  // with no arguments at all the place is asked for, not the period.
  const std::pair<bool, const char*> refusals[] = {
      {o.Sites && (o.Place || o.LonEast || o.Lat || !o.Name.empty()),
       N_("give either --sites or one place (--place, or --lon and --lat)")},
      {o.Sites && o.HeightMetres, N_("--height goes with one place: a sites file gives each place its height")},
      {o.Place && (o.LonEast || o.Lat), N_("give either --place or --lon and --lat")},
      {!o.Sites && !o.Place && !(o.LonEast && o.Lat),
       N_("give the place: --place NAME, or --lon and --lat, or --sites FILE")},
      {!o.Name.empty() && o.Place, N_("--name goes with --lon and --lat")},
      {!p.haveFrom || !p.haveTo, N_("give the period: --from and --to")},
      {o.HeightMetres && !predict::RunMethodOf(o.AccuracyIndex).TakesHeight(),
       N_("--height goes with --method reference only: the other methods take the place at sea level")},
      {o.Planets && o.PlanetsOnly, N_("give either --planets or --planets-only")},
      {(o.Planets || o.PlanetsOnly) && !predict::RunMethodOf(o.AccuracyIndex).ListsPlanets(),
       N_("--planets goes with --method reference only: the other methods list no planets")},
      {p.haveAppend && o.Overwrite, N_("give either --append or --overwrite")},
      {(p.haveAppend || o.Overwrite) && !o.Output, N_("--append and --overwrite go with --output")},
      {p.haveAppend && o.Format == OutputFormat::Ics,
       N_("an iCalendar file holds one calendar: --append does not go with --format ics")},
      {o.MoonView && o.Stars.size() != 1, N_("--moon-view draws the occultations of one star: give one --star NAME")},
      {o.MoonView && o.Sites, N_("--moon-view draws the Moon from one place: give --place, or --lon and --lat")},
      {o.MoonView && (o.Output || o.Format != OutputFormat::Table),
       N_("--moon-view writes pictures instead of the table: --output and --format do not go with it")},
      {o.Optics != "direct" && !o.MoonView, N_("--optics goes with --moon-view")},
  };
  for (const auto& [refused, message] : refusals) {
    // The messages above are marked but still in English; the chosen one is translated here.
    if (refused) return Tr(message);
  }
  return {};
}

}  // namespace

// False for flags, for unknown names and for --map and --grazes, which FindOption leaves out. It
// takes the bare name: with "--mag=7" nothing would be found.
bool CliOptionTakesValue(const std::string& name) {
  const CliOption* option = FindOption(name);
  return option != nullptr && option->Kind != Takes::Nothing;
}

const char* CliUsage() {
  // Put together at the first call and kept, so the pointer returned stays valid, and the language
  // is the one in force at that call: InitCliMessages has to come before it. The synopsis is
  // written by hand, apart from the methods' keys; a new option in the table appears in the list
  // of options by itself but must be added to the synopsis here.
  static const std::string usage =
      std::string(Tr("Usage:")) +
      " tarvin-predict (--place NAME | --lon DEG --lat DEG [--name TEXT]\n"
      "                       | --sites FILE)\n"
      "                      --from YYYY-MM-DD --to YYYY-MM-DD\n"
      "                      [--mag 5..16] [--method " +
      MethodKeys("|", "|") +
      "]\n"
      "                      [--height METRES] [--delta-t SECONDS] [--threads N]\n"
      "                      [--catalogue FILE] [--star NAME]...\n"
      "                      [--output FILE [--append | --overwrite]]\n"
      "                      [--format table|csv|json|ics]\n"
      "                      [--min-altitude DEG] [--sun-altitude DEG] [--per-event]\n"
      "                      [--map FILE.svg|FILE.png|FILE.pdf]\n"
      "                      [--moon-view FILE.svg|FILE.png|FILE.pdf\n"
      "                       [--optics direct|inverted|mirrored]]\n"
      "                      [--planets | --planets-only]\n"
      "\n" +
      std::string(Tr("Predicts the occultations of catalogue stars by the Moon for one period, at\n"
                     "one place or at every place of a sites file, and prints the results table (or\n"
                     "csv, json or ics).\n")) +
      "\n" + OptionsHelp() + "\n" +
      Tr("A sites file holds one place a line: name, longitude east, latitude north and,\n"
         "if wanted, the height in metres above the WGS 84 ellipsoid, separated by\n"
         "commas, with decimal points:\n"
         "    # my stations\n"
         "    Москва, 37.57, 55.75, 150\n"
         "    Station 4 (Kiev), 30.52, 50.45\n"
         "'#' starts a comment; blank lines are skipped. A line that cannot be read is\n"
         "reported with its number and left out, the other places are computed, and the\n"
         "exit status is then 1. Each place gets its table, as a run for it alone would\n"
         "print it (csv, json and ics carry the place in every row). The height is used\n"
         "by --method reference; the others compute on the ellipsoid.\n") +
      "\n" +
      Tr("The run starts at 0 h UT of the day before --from and ends at 0 h UT of the\n"
         "day after --to. The Moon is fitted in 10-day chunks counted from that start,\n"
         "so another --from shifts the chunks and moves a contact by a few seconds in\n"
         "the precise method (up to a minute, for grazing contacts two, in the normal\n"
         "method; more in the fast one). The reference method evaluates its ephemeris\n"
         "to a fraction of a second wherever the chunks lie.\n") +
      "\n" +
      Tr("Catalogues beside the program: tarvin.dat, 4,427 stars to 8.0 mag (the\n"
         "default), and zodiac105.dat, 58,154 stars to 10.5 mag, whose stars to 8.0 mag\n"
         "are those of tarvin.dat; both hold the stars within 7 degrees of the ecliptic.\n"
         "A star is named by its Bayer or Flamsteed designation (alf Tau, 77 Psc A),\n"
         "else by its SAO number (SAO 138935), else by its Hipparcos number\n"
         "(HIP 79363 A), else by its J2000 coordinates (J145611-202320).\n") +
      "\n" +
      Tr("Exit status:\n"
         "  0  the run was done and its results written (an empty table too)\n"
         "  1  the run failed, and nothing was written: a file that cannot be read or\n"
         "     written, a catalogue without its epoch line, an ephemeris file missing\n"
         "     or damaged, a run stopped midway; or some input was refused: lines of\n"
         "     the sites file or of the catalogue that could not be read were left\n"
         "     out, and the other places and stars were computed and written\n"
         "  2  a usage error: an unknown option, an option other than --star given\n"
         "     twice, a value out of range, a --from after --to, a place or a star\n"
         "     that is not found; nothing was computed\n"
         "The same holds for --grazes and --map, whose maps are put in place only\n"
         "when all of them are written.\n");
  return usage.c_str();
}

// Quotes the spelling typed the second time. That only --star may be repeated is said here and
// decided in ParseCliOptions; another repeatable option would change both.
std::string GivenTwice(const std::string& name) {
  return Fill(Tr("option %s is given twice: give it once (only --star may be repeated)"), {name});
}

// Reads the arguments once from left to right and stops at the first error. None is returned with
// `error` set; when options are returned, `error` is empty.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  Parsed p;
  // An option of one value given again is a usage error rather than a
  // silent change of the value: a second --mag is more likely a slip of an
  // edited command line than a choice.
  std::vector<const CliOption*> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names that begin with "--" are split, and at the first '=': --name=a=b gives the value
    // "a=b", while -h=1 is looked up whole and is unknown.
    if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const CliOption* option = FindOption(name);
    if (option == nullptr) {
      error = Fill(Tr("unknown argument '%s'"), {args[i]});
      return std::nullopt;
    }
    // Compares table entries, not spellings, so --help followed by -h also counts as given twice.
    if (option->Names.front() != "--star" && std::find(seen.begin(), seen.end(), option) != seen.end()) {
      error = GivenTwice(name);
      return std::nullopt;
    }
    seen.push_back(option);
    std::string value;
    // Tests that an '=' was there, not that text followed it, so --per-event= is refused as well.
    if (option->Kind == Takes::Nothing && inlineValue) {
      error = Fill(Tr("option %s takes no value"), {name});
      return std::nullopt;
    }
    if (option->Kind != Takes::Nothing) {
      if (!inlineValue && i + 1 >= args.size()) {
        error = Fill(Tr("option %s needs a value"), {name});
        return std::nullopt;
      }
      // The next argument is taken as the value whatever it looks like, which is what lets --lon
      // -30.5 work; it also means that --name --from makes "--from" the name. Stepping `i` here
      // keeps the loop from reading the value as an option.
      value = inlineValue ? *inlineValue : args[++i];
      // Catches both --output= and an empty argument after --output, before TextInto would store
      // the empty name.
      if (option->Kind == Takes::FileName && value.empty()) {
        error = Fill(Tr("%s needs a file name"), {name});
        return std::nullopt;
      }
    }
    // The sole place where a value is judged and stored. Assigning the result each time also
    // clears `error` after an option that was accepted.
    error = option->Take(name, value, p);
    if (!error.empty()) return std::nullopt;
  }
  // Comes before the combination checks, so --help needs neither place nor period. It comes after
  // the loop, though, so a bad argument anywhere on the line is still reported instead of the
  // help.
  if (p.o.Help) return p.o;
  error = CombinationError(p);
  if (!error.empty()) return std::nullopt;
  // Records that --append was typed, not that the file will be added to: with neither --append nor
  // --overwrite it is false, though the help names adding as the default.
  p.o.Append = p.haveAppend;
  return p.o;
}

}  // namespace app
