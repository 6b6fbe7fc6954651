/*
 * Turns one event record of a results table into the lines of a details window, and maps a table
 * line back to its event. DetailsLines joins two halves row by row: DetailsText writes the
 * labelled values, MoonDiscPicture fills a grid of one-character cells. The picture, MarkCell and
 * BodyDiscCells all reckon in the Moon's radii from the centre cell, which keeps disc, marks and
 * planet in step. No state is kept between calls, and an index passed in must lie within the
 * events, as it is not checked here.
 */
#include "windowed/details.h"

#include <cmath>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "predict/event_formats.h"

namespace app {

using predict::FixedText;
using predict::Real;
using predict::TEventRec;

namespace {

// The table's title and its three header lines come before the events.
constexpr std::size_t kTableHeadLines = 4;
constexpr int kCentreRow = kPictureRows / 2;
constexpr int kCentreColumn = kPictureColumns / 2;
// The marks stand this far out from the centre, in the disc's radii.
constexpr Real kMarkRadius = 1.25L;
// A Moon at least this share lit is drawn all lit (and all dark below one
// minus it): the cells are too coarse for a thinner sliver.
constexpr Real kAllLit = 0.995L;
// 78 less the frame's 2, the picture's 29 and one blank between the halves leaves 46 columns for
// the text.
constexpr int kTextColumns = kDetailsWidth - 2 - kPictureColumns - 1;

// Counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, and a byte count would
// shift the picture beside the text. Longer text is cut to the width.
std::string Pad(const std::string& text, int width) {
  const int n = static_cast<int>(astro::Utf8Length(text));
  return n >= width ? std::string(astro::Utf8Prefix(text, static_cast<std::size_t>(width)))
                    : text + std::string(static_cast<std::size_t>(width - n), ' ');
}

std::string Degrees(Real v) { return FixedText(v, 1) + "°"; }

std::string Row(const char* label, const std::string& value) { return Pad(std::string(" ") + label, 19) + value; }

// Relies on the layout of IsoTime shown below: the T at position 10 becomes a blank and the
// closing Z goes. The time of day then starts at position 11, where DetailsText cuts it out.
std::string TimeText(Real mjd) {
  std::string iso = predict::IsoTime(mjd);  // 2027-01-02T02:17:24.2Z
  iso[10] = ' ';
  iso.pop_back();
  return iso;
}

// Text of blanks alone needs its own case, since find_first_not_of gives npos there and substr
// would throw on it.
std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

void MarkCell(Real positionAngle, int& row, int& column) {
  // North up and east to the left, as the sky is seen.
  const Real right = -astro::SinDeg(positionAngle) * kMarkRadius;
  const Real up = astro::CosDeg(positionAngle) * kMarkRadius;
  // The rounded offsets reach at most 13 columns and 6 rows, so a mark stays within columns 1 to
  // 27 and rows 1 to 13, clear of the border letters. Angle 0 gives row 1, column 14.
  column = kCentreColumn + static_cast<int>(std::lround(right * kDiscRadiusColumns));
  row = kCentreRow - static_cast<int>(std::lround(up * kDiscRadiusRows));
}

std::vector<std::pair<int, int>> BodyDiscCells(const TEventRec& e) {
  const predict::TEventCircumstances& c = e.Circ;
  std::vector<std::pair<int, int>> cells;
  if (!c.Known || !c.HasDisc() || !(c.DiscMoonRadius > 0)) return cells;
  const Real x0 = -astro::SinDeg(e.PosAngle), y0 = astro::CosDeg(e.PosAngle);
  const Real radius = c.DiscRadius / c.DiscMoonRadius;  // in the Moon's radii
  for (int r = 0; r < kPictureRows; ++r) {
    for (int col = 0; col < kPictureColumns; ++col) {
      // Dividing by 10 columns and 5 rows undoes the cells' aspect: a cell 10 columns to the right
      // of the centre and one 5 rows above it both lie one Moon's radius out.
      const Real x = static_cast<Real>(col - kCentreColumn) / kDiscRadiusColumns - x0;
      const Real y = static_cast<Real>(kCentreRow - r) / kDiscRadiusRows - y0;
      if (x * x + y * y <= radius * radius) cells.emplace_back(r, col);
    }
  }
  // Cell centres stand 0.1 of a radius apart across and 0.2 down, so a disc of radius 0.02 can
  // miss them all; the body then gets the one cell nearest its centre.
  if (cells.empty())
    cells.emplace_back(kCentreRow - static_cast<int>(std::lround(y0 * kDiscRadiusRows)),
                       kCentreColumn + static_cast<int>(std::lround(x0 * kDiscRadiusColumns)));
  return cells;
}

std::vector<std::string> MoonDiscPicture(const TEventRec& e) {
  std::vector<std::vector<std::string>> cells(kPictureRows, std::vector<std::string>(kPictureColumns, " "));
  const predict::TEventCircumstances& c = e.Circ;
  const Real lit = std::fabs(c.Illuminated) / 100;
  // The bright limb's direction on the picture, and the terminator as the
  // ellipse a = t * sqrt(1 - b^2) across it, t = 1 - 2 * lit.
  const Real uRight = -astro::SinDeg(c.BrightLimbPA), uUp = astro::CosDeg(c.BrightLimbPA);
  // t runs from 1 at new Moon through 0 at the quarters to -1 at full. With a quarter lit it is
  // 0.5: on the axis towards the bright limb, only cells half a radius out or further are lit.
  const Real t = 1 - 2 * lit;
  for (int r = 0; r < kPictureRows; ++r) {
    for (int col = 0; col < kPictureColumns; ++col) {
      Real x = static_cast<Real>(col - kCentreColumn) / kDiscRadiusColumns;
      Real y = static_cast<Real>(kCentreRow - r) / kDiscRadiusRows;
      const Real rr = x * x + y * y;
      // The margin above 1 lets in cells such as the one 10 columns and 1 row off the centre,
      // where rr is 1.04.
      if (rr > 1.05L) continue;
      if (rr > 1) {  // a cell on the edge is judged at the limb
        x /= std::sqrt(rr);
        y /= std::sqrt(rr);
      }
      // a is measured towards the bright limb, b across it. The max below keeps a rounding error
      // at the limb, where b * b may pass 1, from handing sqrt a negative number.
      const Real a = x * uRight + y * uUp;
      const Real b = -x * uUp + y * uRight;
      const Real edge = std::sqrt(std::max<Real>(0, 1 - b * b));
      // Near new and full Moon the limb itself would decide: all dark, all lit.
      const bool isLit = lit >= kAllLit || (lit > 1 - kAllLit && a >= t * edge);
      cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = c.Known && isLit ? kLitCell : kDarkCell;
    }
  }
  cells[0][kCentreColumn] = "С";
  cells[kPictureRows - 1][kCentreColumn] = "Ю";
  cells[kCentreRow][0] = "В";
  cells[kCentreRow][kPictureColumns - 1] = "З";
  const bool disappearance = e.Phenomenon == predict::kDisappearance;
  // The record holds one of the two contacts and PairPosAngle belongs to the other, so the
  // phenomenon decides which angle gets which mark.
  const Real paD = disappearance ? e.PosAngle : c.PairPosAngle;
  const Real paR = disappearance ? c.PairPosAngle : e.PosAngle;
  int rowD, colD, rowR, colR;
  MarkCell(paD, rowD, colD);
  MarkCell(paR, rowR, colR);
  if (c.Known || disappearance)
    cells[static_cast<std::size_t>(rowD)][static_cast<std::size_t>(colD)] = std::string(1, kDisappearanceMark);
  if (c.Known || !disappearance) {
    // A graze puts both marks into one cell: the reappearance goes beside it.
    if (c.Known && rowR == rowD && colR == colD) colR += colR < kCentreColumn ? -1 : 1;
    cells[static_cast<std::size_t>(rowR)][static_cast<std::size_t>(colR)] = std::string(1, kReappearanceMark);
  }
  // Drawn last, so that the planet's cells replace whatever they meet at the limb.
  for (const auto& [r, col] : BodyDiscCells(e))
    cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = kBodyDiscCell;
  std::vector<std::string> lines;
  for (const auto& row : cells) {
    std::string line;
    for (const std::string& cell : row) line += cell;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DetailsText(const std::vector<TEventRec>& events, std::size_t index) {
  const TEventRec& e = events[index];
  const predict::TEventCircumstances& c = e.Circ;
  const bool disappearance = e.Phenomenon == predict::kDisappearance;
  std::vector<std::string> lines;
  lines.push_back(" Событие " + std::to_string(index + 1) + " из " + std::to_string(events.size()));
  lines.push_back("");
  lines.push_back(Row("Звезда", Trimmed(e.Star) + "  " + FixedText(e.Mag, 1) + " mag" +
                                    (c.Known && c.HasDisc() ? ", диск " + FixedText(c.DiscRadius, 2) + "\"" : "")));
  lines.push_back(Row("Явление", e.Phenomenon + (disappearance ? " (исчезновение)" : " (появление)")));
  lines.push_back(Row("Время UT", TimeText(e.Time)));
  lines.push_back(Row("Позиц. угол", Degrees(e.PosAngle)));
  lines.push_back(Row("Высота звезды", Degrees(e.Altitude)));
  lines.push_back(Row("a, b (мин/град)", FixedText(e.CoeffA, 1) + "  " + FixedText(e.CoeffB, 1)));
  if (!c.Known) {
    lines.push_back("");
    lines.push_back(" Обстоятельства не вычислены");
    return lines;
  }
  lines.push_back(Row("Луна: высота", Degrees(c.MoonAltitude)));
  lines.push_back(Row("Луна: азимут", Degrees(c.MoonAzimuth)));
  lines.push_back(Row("Солнце: высота", Degrees(c.SunAltitude)));
  lines.push_back(Row("Элонгация", Degrees(c.Elongation)));
  lines.push_back(Row("Фаза", (c.Illuminated > 0 ? "+" : "") + FixedText(c.Illuminated, 1) + " %" +
                                  (c.Illuminated > 0 ? " (растет)" : " (убывает)")));
  lines.push_back(Row("Край", std::string(c.ContactLimb == predict::Limb::Bright ? "светлый" : "темный") + ", CA " +
                                  Degrees(c.CuspAngle) + " " + c.Cusp));
  lines.push_back(Row("Видимое место", "α " + Trimmed(astro::AngleToText(c.StarRa / 15, 1)) + "  δ " +
                                           Trimmed(astro::AngleToText(c.StarDec, 0))));
  lines.push_back(
      Row("Глубина", FixedText(c.Depth * 100, 1) + " % радиуса Луны" + (c.HasDisc() && c.NearGraze ? ", касат." : "")));
  if (c.HasDisc()) {
    // A planet: the disc's four contacts in the near-graze line's place,
    // this record's two and the other contact's (when listed) two.
    const TEventRec* pair = nullptr;
    // Star and time must match exactly: the other contact is found only when its record carries
    // the very value kept in PairTime. The pointer stays good because events is not changed here.
    for (const TEventRec& other : events)
      if (&other != &e && other.Star == e.Star && other.Time == c.PairTime) pair = &other;
    // Contacts 1 and 2 belong to the disappearance, 3 and 4 to the reappearance, whichever of the
    // two this record is. Null stands for a pair that was not found and prints as "-".
    const predict::TEventCircumstances* d = disappearance ? &c : pair ? &pair->Circ : nullptr;
    const predict::TEventCircumstances* r = disappearance ? (pair ? &pair->Circ : nullptr) : &c;
    const auto contact = [](const predict::TEventCircumstances* of, bool first) {
      if (of == nullptr) return std::string("-");
      const bool known = first ? of->DiscFirstKnown : of->DiscLastKnown;
      return known ? TimeText(first ? of->DiscFirst : of->DiscLast).substr(11) : std::string("нет");
    };
    // The remark goes with the inner contacts: after the second in one row, after the third in the
    // next.
    const std::string partial = c.DiscPartial ? ": частное" : "";
    lines.push_back(Row("Контакты 1, 2", contact(d, true) + "  " + contact(d, false) + partial));
    lines.push_back(Row("Контакты 3, 4", contact(r, true) + partial + "  " + contact(r, false)));
  } else {
    lines.push_back(c.NearGraze ? " Близко к касательному: время чувствительно" : "");
  }
  if (c.LimitKnown)
    lines.push_back(" Граница в " + FixedText(c.LimitKm, c.LimitKm < 10 ? 1 : 0) + " км, азимут " +
                    FixedText(c.LimitAzimuth, 0) + "°");
  const char* other = disappearance ? predict::kReappearance : predict::kDisappearance;
  lines.push_back(Row(other, TimeText(c.PairTime) + (c.PairListed ? "" : " (не в таблице)")));
  return lines;
}

std::vector<std::string> DetailsLines(const std::vector<TEventRec>& events, std::size_t index) {
  const std::vector<std::string> text = DetailsText(events, index);
  const std::vector<std::string> picture = MoonDiscPicture(events[index]);
  std::vector<std::string> lines;
  // One row more than the picture's 15 leaves room for the legend under it, even when the text is
  // shorter.
  const std::size_t n = std::max(text.size(), picture.size() + 1);
  for (std::size_t i = 0; i < n; ++i) {
    std::string left = Pad(i < text.size() ? text[i] : std::string(), kTextColumns);
    std::string right;
    if (i < picture.size()) right = picture[i];
    else if (i == picture.size()) right = predict::BodyTraitsOf(events[index].Circ.Body).DetailsLegend;
    lines.push_back(left + " " + right);
  }
  return lines;
}

std::vector<std::string> NoEventLines() {
  return {"", " В этом окне нет ни одного явления:", " нет событий, обстоятельства которых можно показать."};
}

bool EventOfLine(std::size_t line, std::size_t eventCount, std::size_t& index) {
  if (line < kTableHeadLines || line - kTableHeadLines >= eventCount) return false;
  index = line - kTableHeadLines;
  return true;
}

std::optional<std::size_t> ChosenEvent(int line, bool clicked, std::size_t eventCount) {
  if (eventCount == 0 || line < 0) return std::nullopt;
  std::size_t index;
  const auto l = static_cast<std::size_t>(line);
  if (EventOfLine(l, eventCount, index)) return index;
  if (clicked) return std::nullopt;
  return l < kTableHeadLines ? 0 : eventCount - 1;
}

}  // namespace app
