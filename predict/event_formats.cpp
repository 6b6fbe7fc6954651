#include "predict/event_formats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "astro/textformat.h"
#include "astro/timescale.h"

namespace predict {

namespace {

constexpr long long kTenthsPerDay = 864000;

struct UtcParts {
  int Year, Month, Day, Hour, Minute;
  long long Units;  // of the minute: tenths of a second, or seconds
};

// An MJD rounded to a tenth of a second first, so that 59.96 s carries into
// the minute, the hour and the date.
UtcParts SplitUtc(Real mjd, long long unitsPerDay) {
  const long long units = std::llround(mjd * static_cast<Real>(unitsPerDay));
  long long day = units / unitsPerDay;
  // Division truncates toward zero, so a moment before MJD 0 leaves a negative rest. One tenth of
  // a second before it gives units -1, day 0 and rest -1, which become day -1 and rest 863999,
  // that is 23:59:59.9.
  long long rest = units % unitsPerDay;
  if (rest < 0) {
    rest += unitsPerDay;
    --day;
  }
  std::int16_t d, m, y;
  Real hour;
  astro::MjdToCalendar(static_cast<Real>(day) + 0.25L, d, m, y, hour);  // midday-safe: any hour of that day
  // 600 when the day is counted in tenths, 60 when in seconds. A rest of 82443 tenths gives hour
  // 82443 / 36000 = 2, minute 137 % 60 = 17 and 243 units, so 02:17:24.3. unitsPerDay must be a
  // multiple of 1440 for this to come out whole.
  const long long perMinute = unitsPerDay / 1440;
  UtcParts p{
      y, m, d, static_cast<int>(rest / (perMinute * 60)), static_cast<int>(rest / perMinute % 60), rest % perMinute};
  return p;
}

// A number longer than `width` is kept whole, so a year above 9999 widens the text.
std::string Digits(long long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// The star's name without the blanks of its catalogue field.
std::string StarName(const TEventRec& e) {
  // A field of nothing but blanks gives an empty name, which JsonFieldValue then writes as null.
  const std::size_t first = e.Star.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return e.Star.substr(first, e.Star.find_last_not_of(' ') - first + 1);
}

std::string Yes(bool b) { return b ? "true" : "false"; }

const char* LimbWord(Limb limb) { return limb == Limb::Bright ? "bright" : "dark"; }

// The fields of a row, in order, as (name, text, is a number or boolean).
struct Field {
  const char* Name;
  std::string Text;
  bool Bare;  // a number or a boolean in JSON; a string otherwise
};

// ET - UT as the run used it: one decimal, or as many more (up to three) as
// the value needs to be read back.
std::string DeltaTText(Real deltaT) {
  // Takes the first text that reads back to within 1e-9 of the value. 69.2 passes with one
  // decimal; 69.18 would read back as 69.2, which is 0.02 off, and so gets two. Anything finer is
  // rounded to three.
  for (int decimals = 1; decimals < 3; ++decimals) {
    const std::string text = FixedText(deltaT, decimals);
    if (std::fabs(astro::ScanReal(text).Value - deltaT) < 1e-9L) return text;
  }
  return FixedText(deltaT, 3);
}

// ET - UT of a row: the contact's own, or the run's one value.
std::string RowDeltaT(const RowContext& ctx, const TEventRec& e) {
  return DeltaTText(e.Circ.Known && e.Circ.OwnDeltaT ? e.Circ.DeltaT : ctx.DeltaT);
}

std::vector<Field> RowFields(const RowContext& ctx, const TEventRec& e) {
  const TEventCircumstances& c = e.Circ;
  std::vector<Field> f = {
      {"place", ctx.Place, false},
      {"lon_east", FixedText(ctx.LonEast, 4), true},
      {"lat", FixedText(ctx.Latitude, 4), true},
      {"method", ctx.Method, false},
      {"delta_t", RowDeltaT(ctx, e), true},
      {"star", StarName(e), false},
      {"mag", FixedText(e.Mag, 1), true},
      {"event", EventCode(e), false},
      {"time_utc", IsoTime(e.Time), false},
      {"pa", FixedText(e.PosAngle, 1), true},
      {"star_alt", FixedText(e.Altitude, 1), true},
      {"a", FixedText(e.CoeffA, 1), true},
      {"b", FixedText(e.CoeffB, 1), true},
  };
  if (c.Known) {
    const std::vector<Field> more = {
        {"moon_alt", FixedText(c.MoonAltitude, 1), true},
        {"moon_az", FixedText(c.MoonAzimuth, 1), true},
        {"sun_alt", FixedText(c.SunAltitude, 1), true},
        {"elongation", FixedText(c.Elongation, 1), true},
        {"illuminated", FixedText(c.Illuminated, 1), true},
        {"limb", LimbWord(c.ContactLimb), false},
        {"cusp_angle", FixedText(c.CuspAngle, 1), true},
        {"cusp", std::string(1, c.Cusp), false},
        {"star_ra", FixedText(c.StarRa, 5), true},
        {"star_dec", FixedText(c.StarDec, 5), true},
        {"depth", FixedText(c.Depth * 100, 1), true},
        {"near_graze", Yes(c.NearGraze), true},
        {"limit_km", c.LimitKnown ? FixedText(c.LimitKm, 1) : "", true},
        {"limit_az", c.LimitKnown ? FixedText(c.LimitAzimuth, 0) : "", true},
    };
    f.insert(f.end(), more.begin(), more.end());
  } else {
    for (const char* name : {"moon_alt", "moon_az", "sun_alt", "elongation", "illuminated", "limb", "cusp_angle",
                             "cusp", "star_ra", "star_dec", "depth", "near_graze", "limit_km", "limit_az"})
      f.push_back({name, "", false});
  }
  if (ctx.Planets) {
    // A planet's disc: on a D row its first and second contacts, on an R
    // row its third and fourth; the second and third are empty when the
    // disc is never wholly hidden.
    const bool disc = c.Known && c.HasDisc();
    f.push_back({"disc_first_utc", disc && c.DiscFirstKnown ? IsoTime(c.DiscFirst) : "", false});
    f.push_back({"disc_last_utc", disc && c.DiscLastKnown ? IsoTime(c.DiscLast) : "", false});
    f.push_back({"disc_radius", disc ? FixedText(c.DiscRadius, 2) : "", true});
    f.push_back({"disc_partial", disc ? Yes(c.DiscPartial) : "", true});
    // Saturn's rings, their outer edge as a circle: the same four contacts.
    const bool ring = disc && c.Ring;
    f.push_back({"ring_first_utc", ring && c.RingFirstKnown ? IsoTime(c.RingFirst) : "", false});
    f.push_back({"ring_last_utc", ring && c.RingLastKnown ? IsoTime(c.RingLast) : "", false});
    f.push_back({"ring_radius", ring ? FixedText(c.RingRadius, 2) : "", true});
    f.push_back({"ring_partial", ring ? Yes(c.RingPartial) : "", true});
  }
  return f;
}

// Empty text means a missing value whatever the field's kind, so a place without a name is null
// too, not an empty string. Bare text goes out unquoted and must already be a valid JSON number or
// boolean.
std::string JsonFieldValue(const Field& f) {
  if (f.Text.empty()) return "null";
  return f.Bare ? f.Text : JsonString(f.Text);
}

const char* LimbRussian(Limb limb) { return limb == Limb::Bright ? "светлый край" : "темный край"; }

// The circumstances of one contact in Russian, for a calendar's description.
std::string ContactText(const TEventRec& e) {
  const TEventCircumstances& c = e.Circ;
  std::string text = std::string(e.Phenomenon) + " " + IsoTime(e.Time) + ": PA " + FixedText(e.PosAngle, 1) + "°, h " +
                     FixedText(e.Altitude, 1) + "°, a " + FixedText(e.CoeffA, 1) + " м, b " + FixedText(e.CoeffB, 1) +
                     " м";
  if (!c.Known) return text;
  if (c.HasDisc()) {
    // The disc's two contacts beside the centre's.
    const bool d = e.Phenomenon == kDisappearance;
    const auto when = [](bool known, Real mjd) { return known ? IsoTime(mjd) : std::string("нет"); };
    text += std::string(d ? " (диск: 1-й контакт " : " (диск: 3-й контакт ") + when(c.DiscFirstKnown, c.DiscFirst) +
            (d ? ", 2-й " : ", 4-й ") + when(c.DiscLastKnown, c.DiscLast) + ")";
    if (c.Ring)
      text += std::string(d ? " (кольца: 1-й контакт " : " (кольца: 3-й контакт ") +
              when(c.RingFirstKnown, c.RingFirst) + (d ? ", 2-й " : ", 4-й ") + when(c.RingLastKnown, c.RingLast) + ")";
  }
  text += "; Луна: h " + FixedText(c.MoonAltitude, 1) + "°, A " + FixedText(c.MoonAzimuth, 1) + "°; Солнце: h " +
          FixedText(c.SunAltitude, 1) + "°; элонгация " + FixedText(c.Elongation, 1) + "°, фаза " +
          (c.Illuminated > 0 ? "+" : "") + FixedText(c.Illuminated, 1) + " %; " + LimbRussian(c.ContactLimb) + ", CA " +
          FixedText(c.CuspAngle, 1) + "° " + c.Cusp;
  return text;
}

}  // namespace

std::string FixedText(Real value, int decimals) {
  // The table's own rounding, so that a row shows what its table line shows.
  std::string s = astro::RealToText(value, 1, decimals);
  // A tiny negative rounds to a text such as "-0.0", made only of minus, zeros and point, and
  // loses its sign here. "-0.1" holds another digit and keeps it.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string IsoTime(Real mjd) {
  const UtcParts p = SplitUtc(mjd, kTenthsPerDay);
  return Digits(p.Year, 4) + "-" + Digits(p.Month, 2) + "-" + Digits(p.Day, 2) + "T" + Digits(p.Hour, 2) + ":" +
         Digits(p.Minute, 2) + ":" + Digits(p.Units / 10, 2) + "." + std::to_string(p.Units % 10) + "Z";
}

std::string IcsTime(Real mjd) {
  // Rounds from the full value, not from IsoTime's tenths: 24.46 s is 24 here and 24.5 there, and
  // rounding those tenths again would give 25.
  const UtcParts p = SplitUtc(mjd, 86400);
  return Digits(p.Year, 4) + Digits(p.Month, 2) + Digits(p.Day, 2) + "T" + Digits(p.Hour, 2) + Digits(p.Minute, 2) +
         Digits(p.Units, 2) + "Z";
}

// Any phenomenon other than kDisappearance counts as a reappearance.
const char* EventCode(const TEventRec& event) { return event.Phenomenon == kDisappearance ? "D" : "R"; }

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) {
    // An inner quote is written twice, which is how a CSV reader tells it from the closing one.
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string CsvHeader(bool planets) {
  std::string line;
  RowContext context;
  context.Planets = planets;
  for (const Field& f : RowFields(context, TEventRec(0, 0, 0, 0, 0, 0, kDisappearance, "")))
    line += (line.empty() ? "" : ",") + std::string(f.Name);
  return line + "\r\n";
}

std::string CsvRow(const RowContext& context, const TEventRec& event) {
  std::string line;
  // A flag, not a test for an empty `line` as in CsvHeader: the first field is the place, which
  // may be empty, and without its comma all later columns would shift.
  bool first = true;
  for (const Field& f : RowFields(context, event)) {
    if (!first) line += ',';
    first = false;
    line += CsvField(f.Text);
  }
  return line + "\r\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that the octets of UTF-8 characters, 0x80 and up, are not taken for
  // negative numbers below 0x20; they pass through unchanged.
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20) {
          // The escape is six characters, so with the terminating zero it needs seven of these
          // eight bytes.
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", ch);
          out += buffer;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

std::string JsonRow(const RowContext& context, const TEventRec& event) {
  std::string line = "{";
  bool first = true;
  for (const Field& f : RowFields(context, event)) {
    if (!first) line += ", ";
    first = false;
    line += JsonString(f.Name) + ": " + JsonFieldValue(f);
  }
  return line + "}\n";
}

// Meant for the value alone, before folding. Punctuation that belongs to the syntax, such as the
// semicolon inside GEO, must not pass through here.
std::string IcsText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\r':
        // CR LF is one line end, so its LF is skipped; a lone CR or a lone LF also gives one
        // escape.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n': out += "\\n"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string IcsFold(const std::string& line) {
  constexpr std::size_t kMaxOctets = 75;
  std::string out;
  // Where the next piece begins. A line of 200 ASCII octets comes out in pieces of 75, 74 and 51,
  // the last two each after a blank.
  std::size_t start = 0;
  bool firstLine = true;
  while (true) {
    // A continuation line begins with a blank, which counts against its 75.
    const std::size_t room = firstLine ? kMaxOctets : kMaxOctets - 1;
    if (line.size() - start <= room) {
      out += (firstLine ? "" : " ") + line.substr(start) + "\r\n";
      return out;
    }
    // line[cut] is the first octet of the next piece and exists, since more than `room` octets
    // remain. If it is a continuation octet (10xxxxxx), the cut moves back to the start of that
    // character, so a physical line may be shorter than 75.
    std::size_t cut = start + room;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    out += (firstLine ? "" : " ") + line.substr(start, cut - start) + "\r\n";
    start = cut;
    firstLine = false;
  }
}

namespace {

// 16 hexadecimal digits that tell places apart: the FNV-1a hash (64 bits)
// of the place's name and of its longitude, latitude and height to every
// digit they hold. The same place gives the same key in every run, so that
// a calendar program updates its entries.
std::string PlaceKey(const RowContext& ctx) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "|%.21Lg|%.21Lg|%.21Lg", static_cast<long double>(ctx.LonEast),
                static_cast<long double>(ctx.Latitude), static_cast<long double>(ctx.HeightMetres.Metres));
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::string_view text : {std::string_view(ctx.Place), std::string_view(numbers)}) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ULL;
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace

std::string IcsCalendarHead() {
  std::string out;
  for (const char* line :
       {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//tarvin//tarvin-predict//RU", "CALSCALE:GREGORIAN"})
    out += IcsFold(line);
  return out;
}

std::string IcsCalendarTail() { return IcsFold("END:VCALENDAR"); }

std::string IcsEvents(const RowContext& ctx, const std::vector<TEventRec>& list, Real stampMjd) {
  std::string out;
  const auto put = [&](const std::string& line) { out += IcsFold(line); };
  const std::string stamp = IcsTime(stampMjd);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TEventRec& e = list[i];
    const bool disappearance = e.Phenomenon == kDisappearance;
    // A reappearance whose disappearance is listed belongs to that one's event.
    if (!disappearance && e.Circ.Known && e.Circ.PairListed) continue;
    const TEventRec* partner = nullptr;
    if (disappearance && e.Circ.Known && e.Circ.PairListed) {
      for (std::size_t j = i + 1; j < list.size() && !partner; ++j)
        if (list[j].Star == e.Star && list[j].Phenomenon == kReappearance && list[j].Time == e.Circ.PairTime)
          partner = &list[j];
    }
    Real start = e.Time, end = e.Time;
    if (e.Circ.Known) (disappearance ? end : start) = e.Circ.PairTime;
    // DTEND must lie after DTSTART, also for a graze of under a second.
    std::string dtEnd = IcsTime(end);
    if (dtEnd <= IcsTime(start)) dtEnd = IcsTime(start + 1.0L / 86400);
    std::vector<std::string> lines;
    if (disappearance) {
      lines.push_back(ContactText(e));
      if (partner) lines.push_back(ContactText(*partner));
      else if (e.Circ.Known)
        lines.push_back(std::string(kReappearance) + " " + IsoTime(e.Circ.PairTime) + ": не наблюдается");
    } else {
      if (e.Circ.Known)
        lines.push_back(std::string(kDisappearance) + " " + IsoTime(e.Circ.PairTime) + ": не наблюдается");
      lines.push_back(ContactText(e));
    }
    if (e.Circ.Known && e.Circ.HasDisc())
      lines.push_back("Диск " + FixedText(e.Circ.DiscRadius, 2) + "\"" +
                      (e.Circ.DiscPartial ? ": частное покрытие, диск не скрывается целиком" : ""));
    if (e.Circ.Known && e.Circ.HasDisc() && e.Circ.Ring)
      lines.push_back("Кольца (внешний край кольца A как круг) " + FixedText(e.Circ.RingRadius, 2) + "\"" +
                      (e.Circ.RingPartial ? ": кольца не скрываются целиком" : ""));
    if (e.Circ.Known && e.Circ.NearGraze)
      lines.push_back("Близко к касательному: глубина " + FixedText(e.Circ.Depth * 100, 1) + " % радиуса Луны");
    lines.push_back("Место: " + (ctx.Place.empty() ? std::string("-") : ctx.Place) + " (" + FixedText(ctx.LonEast, 4) +
                    ", " + FixedText(ctx.Latitude, 4) + "); метод " + ctx.Method + ", ET - UT " + RowDeltaT(ctx, e) +
                    " с");
    std::string description;
    for (const std::string& l : lines) description += (description.empty() ? "" : "\n") + l;
    put("BEGIN:VEVENT");
    // One UID is one entry to a calendar program: the place goes in whole
    // (PlaceKey), since two places of one sites file may differ in their
    // name, their height or a coordinate's last digits alone.
    put("UID:" + IcsText(IcsTime(start) + "-" + StarName(e) + "-" + FixedText(ctx.LonEast, 4) + "-" +
                         FixedText(ctx.Latitude, 4) + "-" + PlaceKey(ctx) + "@tarvin-predict"));
    put("DTSTAMP:" + stamp);
    put("DTSTART:" + IcsTime(start));
    put("DTEND:" + dtEnd);
    put("SUMMARY:" + IcsText(BodyTraitsOf(e.Circ.Known ? e.Circ.Body : OccultedBody::Star).IcsSummary + StarName(e) +
                             " " + FixedText(e.Mag, 1) + "m"));
    put("DESCRIPTION:" + IcsText(description));
    if (!ctx.Place.empty()) put("LOCATION:" + IcsText(ctx.Place));
    put("GEO:" + FixedText(ctx.Latitude, 6) + ";" + FixedText(ctx.LonEast, 6));
    put("TRANSP:TRANSPARENT");
    put("END:VEVENT");
  }
  return out;
}

}  // namespace predict
