#include "maps/moon_view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "maps/map_canvas.h"
#include "predict/circumstances.h"
#include "predict/engine.h"
#include "predict/event_formats.h"

namespace maps {

namespace {

constexpr double kDeg = M_PI / 180;

// The colours of the picture; the tests tell the parts apart by them.
const Rgb kSky{0.08, 0.09, 0.16};
const Rgb kDarkPart{0.30, 0.30, 0.33};
const Rgb kLitPart{0.96, 0.92, 0.70};
const Rgb kBrightLimb{1.00, 0.80, 0.20};
const Rgb kDarkLimb{0.55, 0.55, 0.62};
const Rgb kPath{0.40, 0.85, 1.00};
const Rgb kDisappearance{0.90, 0.15, 0.15};
const Rgb kReappearance{0.15, 0.80, 0.25};
const Rgb kNorth{1.00, 0.20, 1.00};
const Rgb kEast{1.00, 0.55, 0.00};
const Rgb kZenith{1.00, 1.00, 1.00};
const Rgb kCusp{0.85, 0.85, 0.85};
const Rgb kDisc{0.75, 0.50, 1.00};
const Rgb kText{0.92, 0.92, 0.95};

// Page layout, pixels: two square panels side by side under the title.
constexpr double kPanelTop = 56, kPanelSide = 440, kPanelGap = 40, kMargin = 30;
constexpr double kDiscRadius = 138;
// How far the star's path is drawn on past each contact, Moon radii.
constexpr double kPathBeyond = 0.35;

void SetColour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha); }

// A point of the sky about the Moon's centre: towards east and towards
// north, in Moon radii.
struct SkyPoint {
  double East = 0, North = 0;
};

SkyPoint AtPositionAngle(double paDeg, double radii) {
  return {radii * std::sin(paDeg * kDeg), radii * std::cos(paDeg * kDeg)};
}

// One panel: the disc's centre on the page and how the sky is turned on
// it. The position angle `upPA` points up; east is to the left of north as
// on the sky, unless the optics mirror it.
struct Panel {
  double CentreX = 0, CentreY = 0, Left = 0;
  double UpPA = 0;  // degrees
  MoonViewOptics Optics = MoonViewOptics::Direct;
  std::string Caption;

  void ToPixel(SkyPoint p, double& px, double& py) const {
    const double c = std::cos(UpPA * kDeg), s = std::sin(UpPA * kDeg);
    // Turned so that the position angle UpPA points up.
    const double east = p.East * c - p.North * s;
    const double north = p.East * s + p.North * c;
    double x = -east, y = north;  // east to the left
    if (Optics == MoonViewOptics::Inverted) x = -x, y = -y;
    if (Optics == MoonViewOptics::Mirrored) x = -x;
    px = CentreX + kDiscRadius * x;
    py = CentreY - kDiscRadius * y;
  }
  void ToPixel(double paDeg, double radii, double& px, double& py) const {
    ToPixel(AtPositionAngle(paDeg, radii), px, py);
  }
};

// The sunlit part of the disc: the limb's half about the bright limb's
// midpoint, closed by the terminator, the half-ellipse of semi-axis
// |1 - 2k| (k the lit share) across the direction of the bright limb, so
// that the lit area is k of the disc's.
std::vector<SkyPoint> LitOutline(double litShare, double brightLimbPA) {
  std::vector<SkyPoint> outline;
  const double chi = brightLimbPA * kDeg;
  const auto put = [&](double u, double v) {
    // u towards the bright limb, v a quarter turn further through east.
    outline.push_back({u * std::sin(chi) + v * std::cos(chi), u * std::cos(chi) - v * std::sin(chi)});
  };
  for (int a = -90; a <= 90; ++a) put(std::cos(a * kDeg), std::sin(a * kDeg));
  for (int a = 90; a >= -90; --a) put((1 - 2 * litShare) * std::cos(a * kDeg), std::sin(a * kDeg));
  return outline;
}

// The boxes of the labels set so far in a panel, so that the next is put
// where it covers none of them.
struct Box {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Meets(const Box& o) const { return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom; }
};
using Taken = std::vector<Box>;

double TextWidth(cairo_t* cr, const std::string& text, double size) {
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  cairo_restore(cr);
  return ext.x_advance;
}

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour, double alignX = 0) {
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  SetColour(cr, colour);
  cairo_move_to(cr, x - alignX * ext.x_advance, y);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// A small triangle pointing outwards at a position angle, with its letter.
void Pointer(cairo_t* cr, const Panel& panel, double paDeg, Rgb colour, const std::string& label, Taken& taken) {
  double x0, y0, x1, y1, x2, y2, tx, ty;
  panel.ToPixel(paDeg, 1.22, x0, y0);
  panel.ToPixel(paDeg - 2.5, 1.12, x1, y1);
  panel.ToPixel(paDeg + 2.5, 1.12, x2, y2);
  SetColour(cr, colour);
  cairo_new_path(cr);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
  cairo_fill(cr);
  panel.ToPixel(paDeg, 1.32, tx, ty);
  Text(cr, tx, ty + 4, label, 12, colour, 0.5);
  const double w = TextWidth(cr, label, 12);
  taken.push_back({tx - w / 2 - 2, ty - 9, tx + w / 2 + 2, ty + 7});
  taken.push_back({std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2})});
}

// A label of one or two lines centred on the first place about its
// position angle, further out or turned a little, where it covers no label
// set before, stays in the panel and off the disc.
void PlaceLabel(cairo_t* cr, const Panel& panel, double paDeg, double radii0, const std::string& first,
                const std::string& second, Rgb colour, Taken& taken) {
  const double w = std::max(TextWidth(cr, first, 11), second.empty() ? 0 : TextWidth(cr, second, 10)) + 4;
  const double h = second.empty() ? 15 : 27;
  // The box about its anchor on the side away from the disc: beside it to
  // the right of a point right of the centre, above a point above it.
  const auto boxAt = [&](double x, double y) {
    const double d = std::max(1.0, std::hypot(x - panel.CentreX, y - panel.CentreY));
    const double ux = (x - panel.CentreX) / d, uy = (y - panel.CentreY) / d;
    const double left = x - w * (0.5 - 0.5 * ux), top = y - h / 2 + uy * h / 2;
    return Box{left, top, left + w, top + h};
  };
  const Box inside{panel.Left + 2, kPanelTop + 22, panel.Left + kPanelSide - 2, kPanelTop + kPanelSide - 2};
  const auto fits = [&](const Box& b) {
    // The box's nearest point to the disc's centre: outside the limb.
    const double nx = std::clamp(panel.CentreX, b.Left, b.Right);
    const double ny = std::clamp(panel.CentreY, b.Top, b.Bottom);
    return b.Left >= inside.Left && b.Right <= inside.Right && b.Top >= inside.Top && b.Bottom <= inside.Bottom &&
           std::hypot(nx - panel.CentreX, ny - panel.CentreY) > kDiscRadius * 1.06 &&
           std::none_of(taken.begin(), taken.end(), [&](const Box& t) { return t.Meets(b); });
  };
  double x = 0, y = 0;
  Box chosen;
  bool found = false;
  for (const double radii : {radii0, radii0 + 0.1, radii0 + 0.2, radii0 + 0.3}) {
    for (const double turn : {0.0, 8.0, -8.0, 16.0, -16.0, 24.0, -24.0, 32.0, -32.0, 40.0, -40.0}) {
      panel.ToPixel(paDeg + turn, radii, x, y);
      chosen = boxAt(x, y);
      if ((found = fits(chosen))) break;
    }
    if (found) break;
  }
  if (!found) panel.ToPixel(paDeg, radii0, x, y), chosen = boxAt(x, y);
  taken.push_back(chosen);
  const double middle = (chosen.Left + chosen.Right) / 2;
  Text(cr, middle, chosen.Top + 11, first, 11, colour, 0.5);
  if (!second.empty()) Text(cr, middle, chosen.Top + 24, second, 10, kText, 0.5);
}

std::string Clock(double mjd) {
  const std::string iso = predict::IsoTime(static_cast<predict::Real>(mjd));  // 2027-01-18T18:23:45.2Z
  return iso.substr(11, 10);
}

std::string Degrees(double value, int decimals) {
  return predict::FixedText(static_cast<predict::Real>(value), decimals) + "°";
}

const char* PhenomenonWord(const MoonViewContact& c) { return c.Disappearance ? "покр" : "откр"; }

// The sky of the panel, which also clips what the panel draws, and its
// caption.
void DrawSky(cairo_t* cr, const Panel& panel) {
  SetColour(cr, kSky);
  cairo_rectangle(cr, panel.Left, kPanelTop, kPanelSide, kPanelSide);
  cairo_fill(cr);
  cairo_rectangle(cr, panel.Left, kPanelTop, kPanelSide, kPanelSide);
  cairo_clip(cr);
  Text(cr, panel.Left + 8, kPanelTop + 16, panel.Caption, 11, kText);
}

// The disc, dark, and its sunlit part over it.
void DrawDisc(cairo_t* cr, const Panel& panel, const MoonViewInput& in) {
  SetColour(cr, kDarkPart);
  cairo_new_path(cr);
  cairo_arc(cr, panel.CentreX, panel.CentreY, kDiscRadius, 0, 2 * M_PI);
  cairo_fill(cr);
  const double lit = std::clamp(std::fabs(in.Illuminated) / 100, 0.0, 1.0);
  cairo_new_path(cr);
  bool first = true;
  for (const SkyPoint& p : LitOutline(lit, in.BrightLimbPA)) {
    double x, y;
    panel.ToPixel(p, x, y);
    if (first) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
  SetColour(cr, kLitPart);
  cairo_fill(cr);
}

// An arc of the limb between two position angles, just outside the disc
// so that the disc's two parts stay as they are.
void LimbArc(cairo_t* cr, const Panel& panel, double fromPA, double toPA, Rgb colour, bool dashed) {
  cairo_new_path(cr);
  for (double pa = fromPA; pa <= toPA + 1e-9; pa += 1) {
    double x, y;
    panel.ToPixel(pa, 1.03, x, y);
    if (pa == fromPA) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  SetColour(cr, colour);
  cairo_set_line_width(cr, 2.2);
  const double dash[] = {5, 4};
  cairo_set_dash(cr, dashed ? dash : nullptr, dashed ? 2 : 0, 0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// The cusps, where the terminator meets the limb: a short mark outward
// from each, named by the pole it is nearer.
void DrawCusps(cairo_t* cr, const Panel& panel, const MoonViewInput& in, Taken& taken) {
  for (const double cuspPA : {in.BrightLimbPA - 90, in.BrightLimbPA + 90}) {
    double x0, y0, x1, y1;
    panel.ToPixel(cuspPA, 1.05, x0, y0);
    panel.ToPixel(cuspPA, 1.16, x1, y1);
    SetColour(cr, kCusp);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    taken.push_back({std::min(x0, x1) - 2, std::min(y0, y1) - 2, std::max(x0, x1) + 2, std::max(y0, y1) + 2});
    PlaceLabel(cr, panel, cuspPA, 1.1, std::cos(cuspPA * kDeg) >= 0 ? "рог N" : "рог S", "", kCusp, taken);
  }
}

// The star's path: the chord between the contacts, solid, and on past
// them dotted, with an arrow head at the far end for the way the star
// moves. Drawn only for a pair of contacts.
void DrawPath(cairo_t* cr, const Panel& panel, const MoonViewInput& in, Taken& taken) {
  if (in.Contacts.size() != 2) return;
  const SkyPoint a = AtPositionAngle(in.Contacts[0].PosAngle, 1);
  const SkyPoint b = AtPositionAngle(in.Contacts[1].PosAngle, 1);
  double dx = b.East - a.East, dy = b.North - a.North;
  double length = std::hypot(dx, dy);
  if (length < 1e-9) {
    // A graze at one point of the limb: along the limb there.
    dx = std::cos(in.Contacts[0].PosAngle * kDeg);
    dy = -std::sin(in.Contacts[0].PosAngle * kDeg);
    length = 1;
  }
  dx /= length, dy /= length;
  const SkyPoint before{a.East - kPathBeyond * dx, a.North - kPathBeyond * dy};
  const SkyPoint after{b.East + kPathBeyond * dx, b.North + kPathBeyond * dy};
  double x0, y0, x1, y1, xa, ya, xb, yb;
  panel.ToPixel(before, x0, y0);
  panel.ToPixel(a, xa, ya);
  panel.ToPixel(b, xb, yb);
  panel.ToPixel(after, x1, y1);
  SetColour(cr, kPath);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, xa, ya);
  cairo_line_to(cr, xb, yb);
  cairo_stroke(cr);
  const double dash[] = {2, 4};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, xa, ya);
  cairo_move_to(cr, xb, yb);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  taken.push_back({x1 - 9, y1 - 9, x1 + 9, y1 + 9});
  taken.push_back({x0 - 4, y0 - 4, x0 + 4, y0 + 4});
  const double ux = x1 - xb, uy = y1 - yb, ul = std::hypot(ux, uy);
  if (ul > 1) {
    const double hx = ux / ul, hy = uy / ul;
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x1 - 9 * hx + 4 * hy, y1 - 9 * hy - 4 * hx);
    cairo_line_to(cr, x1 - 9 * hx - 4 * hy, y1 - 9 * hy + 4 * hx);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// The contacts: a planet's disc at its size, the mark, and then, once
// every mark has taken its room, each one's time and position angle
// outside the limb.
void DrawContacts(cairo_t* cr, const Panel& panel, const MoonViewInput& in, Taken& taken) {
  for (const MoonViewContact& c : in.Contacts) {
    double x, y;
    panel.ToPixel(c.PosAngle, 1, x, y);
    if (in.HasDisc && in.MoonRadius > 0) {
      const double r = std::max(2.0, kDiscRadius * in.DiscRadius / in.MoonRadius);
      SetColour(cr, kDisc);
      cairo_set_line_width(cr, 1.2);
      cairo_new_path(cr);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      cairo_stroke(cr);
    }
    SetColour(cr, c.Disappearance ? kDisappearance : kReappearance);
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    taken.push_back({x - 7, y - 7, x + 7, y + 7});
  }
  for (const MoonViewContact& c : in.Contacts)
    PlaceLabel(cr, panel, c.PosAngle, 1.08, std::string(PhenomenonWord(c)) + " " + Clock(c.Mjd),
               "PA " + Degrees(c.PosAngle, 1), kText, taken);
}

// One panel, from the bottom up; `taken` gathers the room of what is drawn
// so that a label placed later covers none of it.
void DrawPanel(cairo_t* cr, const Panel& panel, const MoonViewInput& in) {
  cairo_save(cr);
  DrawSky(cr, panel);
  DrawDisc(cr, panel, in);
  LimbArc(cr, panel, in.BrightLimbPA - 90, in.BrightLimbPA + 90, kBrightLimb, false);
  LimbArc(cr, panel, in.BrightLimbPA + 90, in.BrightLimbPA + 270, kDarkLimb, true);
  Taken taken;
  // North and east of the sky, and the zenith.
  Pointer(cr, panel, 0, kNorth, "N", taken);
  Pointer(cr, panel, 90, kEast, "E", taken);
  Pointer(cr, panel, ParallacticAngle(in.MoonAltitude, in.MoonAzimuth, in.Latitude), kZenith, "зенит", taken);
  DrawCusps(cr, panel, in, taken);
  DrawPath(cr, panel, in, taken);
  DrawContacts(cr, panel, in, taken);
  cairo_restore(cr);
}

const char* OpticsCaption(MoonViewOptics optics) {
  switch (optics) {
    case MoonViewOptics::Inverted: return "Зенит вверху, в телескопе (перевернуто)";
    case MoonViewOptics::Mirrored: return "Зенит вверху, с диагональным зеркалом (зеркально)";
    case MoonViewOptics::Direct: break;
  }
  return "Зенит вверху (как видно с места)";
}

std::string ContactLine(const MoonViewContact& c) {
  return std::string(PhenomenonWord(c)) + " " + predict::IsoTime(static_cast<predict::Real>(c.Mjd)) + "  PA " +
         Degrees(c.PosAngle, 1) + ", " + (c.Limb == predict::Limb::Bright ? "светлый край" : "темный край") +
         ", угол от рога " + Degrees(c.CuspAngle, 1) + " " + c.Cusp + (c.Listed ? "" : " (нет в таблице)");
}

}  // namespace

std::optional<MoonViewOptics> OpticsOfWord(const std::string& word) {
  if (word == "direct") return MoonViewOptics::Direct;
  if (word == "inverted") return MoonViewOptics::Inverted;
  if (word == "mirrored") return MoonViewOptics::Mirrored;
  return std::nullopt;
}

double ParallacticAngle(double altitude, double azimuth, double latitude) {
  const double h = altitude * kDeg, a = azimuth * kDeg, phi = latitude * kDeg;
  // The hour angle (west positive) and the declination of the direction.
  const double sinDec = std::sin(phi) * std::sin(h) + std::cos(phi) * std::cos(h) * std::cos(a);
  const double dec = std::asin(std::clamp(sinDec, -1.0, 1.0));
  const double sinHa = -std::cos(h) * std::sin(a);  // times cos(dec)
  const double cosHa = std::cos(phi) * std::sin(h) - std::sin(phi) * std::cos(h) * std::cos(a);
  const double ha = std::atan2(sinHa, cosHa);
  const double q = std::atan2(std::sin(ha), std::tan(phi) * std::cos(dec) - std::sin(dec) * std::cos(ha));
  return q / kDeg;
}

MoonViewInput MoonViewOfEvent(const predict::TEventRec& contact, const predict::TEventRec* other,
                              const std::string& place, double latitude) {
  const predict::TEventCircumstances& c = contact.Circ;
  MoonViewInput in;
  in.Star =
      predict::TrimPlaceName(contact.Star.substr(std::min(contact.Star.size(), contact.Star.find_first_not_of(' '))));
  in.Mag = static_cast<double>(contact.Mag);
  in.Place = place;
  in.Latitude = latitude;
  in.Illuminated = static_cast<double>(c.Illuminated);
  in.BrightLimbPA = static_cast<double>(c.BrightLimbPA);
  in.MoonAltitude = static_cast<double>(c.MoonAltitude);
  in.MoonAzimuth = static_cast<double>(c.MoonAzimuth);
  in.SunAltitude = static_cast<double>(c.SunAltitude);
  in.NearGraze = c.NearGraze;
  in.Depth = static_cast<double>(c.Depth);
  const auto ofRecord = [](const predict::TEventRec& e) {
    MoonViewContact m;
    m.Disappearance = e.Phenomenon == predict::kDisappearance;
    m.Mjd = static_cast<double>(e.Time);
    m.PosAngle = static_cast<double>(e.PosAngle);
    m.Limb = e.Circ.ContactLimb;
    m.CuspAngle = static_cast<double>(e.Circ.CuspAngle);
    m.Cusp = e.Circ.Cusp;
    return m;
  };
  MoonViewContact first = ofRecord(contact), second;
  if (other) {
    second = ofRecord(*other);
  } else {
    // The other contact from this one's record of its pair, its limb and
    // cusp by the same rule as every contact's.
    second.Disappearance = !first.Disappearance;
    second.Mjd = static_cast<double>(c.PairTime);
    second.PosAngle = static_cast<double>(c.PairPosAngle);
    predict::Real cuspAngle = 0;
    predict::LimbOfContact(c.PairPosAngle, c.BrightLimbPA, second.Limb, cuspAngle, second.Cusp);
    second.CuspAngle = static_cast<double>(cuspAngle);
    second.Listed = false;
  }
  if (first.Disappearance) in.Contacts = {first, second};
  else in.Contacts = {second, first};
  if (c.HasDisc()) {
    in.HasDisc = true;
    in.DiscRadius = static_cast<double>(c.DiscRadius);
    in.MoonRadius = static_cast<double>(c.DiscMoonRadius);
    const auto when = [](bool known, predict::Real mjd) { return known ? predict::IsoTime(mjd) : std::string("нет"); };
    for (const predict::TEventRec* e : {&contact, other}) {
      if (!e) continue;
      const predict::TEventCircumstances& d = e->Circ;
      const bool disappearance = e->Phenomenon == predict::kDisappearance;
      in.DiscContacts.push_back(std::string(disappearance ? "1-й контакт " : "3-й контакт ") +
                                when(d.DiscFirstKnown, d.DiscFirst) + (disappearance ? ", 2-й " : ", 4-й ") +
                                when(d.DiscLastKnown, d.DiscLast));
    }
    if (!other) in.DiscContacts.push_back("контакты другой фазы: нет в таблице");
  }
  return in;
}

std::vector<MoonViewInput> MoonViewsOfEvents(const std::vector<predict::TEventRec>& events, const std::string& place,
                                             double latitude) {
  std::vector<MoonViewInput> views;
  const auto pairOf = [&](const predict::TEventRec& e) -> const predict::TEventRec* {
    for (const predict::TEventRec& o : events)
      if (&o != &e && o.Star == e.Star && o.Phenomenon != e.Phenomenon &&
          std::fabs(static_cast<double>(o.Time - e.Circ.PairTime)) < 1e-7)
        return &o;
    return nullptr;
  };
  for (const predict::TEventRec& e : events) {
    if (!e.Circ.Known) continue;
    const predict::TEventRec* other = pairOf(e);
    // A reappearance is drawn with its disappearance when the table lists that.
    if (e.Phenomenon != predict::kDisappearance && other) continue;
    views.push_back(MoonViewOfEvent(e, other, place, latitude));
  }
  return views;
}

std::string WriteMoonView(const MoonViewInput& in, const std::string& path) {
  const std::optional<MapFormat> format = FormatOfPath(path);
  if (!format) return "the file's extension names no picture format (.svg, .png, .pdf)";
  if (in.Contacts.size() != 2) return "the occultation has no two contacts to draw";
  std::string error;
  std::unique_ptr<MapCanvas> canvas = MapCanvas::Create(path, *format, in.Width, in.Height, error);
  if (!canvas) return error;
  canvas->SetView(nullptr, PageFit{}, kMargin, kPanelTop, in.Width - 2 * kMargin, in.Height - kPanelTop - 20);
  canvas->Background({1, 1, 1});
  cairo_t* cr = canvas->Context();

  const double zenithPA = ParallacticAngle(in.MoonAltitude, in.MoonAzimuth, in.Latitude);
  Panel sky{kMargin + kPanelSide / 2,
            kPanelTop + kPanelSide / 2,
            kMargin,
            0,
            MoonViewOptics::Direct,
            "Север вверху, восток слева (как на небе)"};
  Panel seen{kMargin + kPanelSide + kPanelGap + kPanelSide / 2,
             kPanelTop + kPanelSide / 2,
             kMargin + kPanelSide + kPanelGap,
             zenithPA,
             in.Optics,
             OpticsCaption(in.Optics)};
  DrawPanel(cr, sky, in);
  DrawPanel(cr, seen, in);

  // The contacts and the Moon in words under the pictures.
  double y = kPanelTop + kPanelSide + 24;
  const Rgb ink{0.05, 0.05, 0.1};
  for (const MoonViewContact& c : in.Contacts) {
    Text(cr, kMargin, y, ContactLine(c), 11, ink);
    y += 16;
  }
  for (const std::string& line : in.DiscContacts) {
    Text(cr, kMargin, y, "диск: " + line, 11, ink);
    y += 16;
  }
  const std::string phase = (in.Illuminated >= 0 ? "растущая" : "убывающая");
  Text(cr, kMargin, y,
       "Луна: h " + Degrees(in.MoonAltitude, 1) + ", A " + Degrees(in.MoonAzimuth, 1) + "; освещено " +
           predict::FixedText(static_cast<predict::Real>(std::fabs(in.Illuminated)), 1) + " %, " + phase +
           "; середина светлого края PA " + Degrees(in.BrightLimbPA, 1) + "; Солнце: h " + Degrees(in.SunAltitude, 1),
       11, ink);
  y += 16;
  Text(cr, kMargin, y,
       "параллактический угол " + Degrees(zenithPA, 1) +
           (in.NearGraze ? "; близко к касанию: глубина " +
                               predict::FixedText(static_cast<predict::Real>(in.Depth * 100), 1) + " % радиуса"
                         : ""),
       11, ink);
  if (in.HasDisc) {
    y += 16;
    Text(cr, kMargin, y,
         "радиус диска " + predict::FixedText(static_cast<predict::Real>(in.DiscRadius), 2) + "″, Луны " +
             predict::FixedText(static_cast<predict::Real>(in.MoonRadius), 1) + "″",
         11, ink);
  }

  const std::string date = in.Contacts.front().Mjd > 0
                               ? predict::IsoTime(static_cast<predict::Real>(in.Contacts.front().Mjd)).substr(0, 10)
                               : std::string();
  canvas->Title("Покрытие " + in.Star + " (" + predict::FixedText(static_cast<predict::Real>(in.Mag), 1) +
                    "m) Луной — " + in.Place + ", " + date,
                "Луна с места наблюдения в моменты контактов: освещенная часть, путь звезды, север, восток и зенит");
  std::vector<LegendEntry> legend = {
      {LegendEntry::Kind::Area, kLitPart, 1, false, "освещенная часть"},
      {LegendEntry::Kind::Line, kBrightLimb, 2.2, false, "светлый край"},
      {LegendEntry::Kind::Line, kDarkLimb, 2.2, true, "темный край"},
      {LegendEntry::Kind::Line, kPath, 1.6, false, "путь звезды"},
      {LegendEntry::Kind::Mark, kDisappearance, 1, false, "исчезновение (покр)"},
      {LegendEntry::Kind::Mark, kReappearance, 1, false, "появление (откр)"},
  };
  if (in.HasDisc) legend.push_back({LegendEntry::Kind::Line, kDisc, 1.2, false, "диск планеты"});
  canvas->Legend(legend);
  canvas->Note("Положение звезды и фаза — из тех же записей контактов, что и строки csv" +
               (in.Catalogue.empty() ? std::string() : "; каталог " + in.Catalogue));
  return canvas->Finish();
}

}  // namespace maps
