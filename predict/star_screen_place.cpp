// The screen of a star at one place (ScreenPlace): the Sun, the altitude
// and the contact scan's windows, from the star the conjunction screen kept.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <vector>

#include "predict/star_screen.h"
#include "predict/star_screen_bounds.h"

namespace predict {

using namespace screen_bounds;  // NOLINT: this file is the screen itself

namespace {

// The Sun at the conjunction, made when a place first asks for it.
void KnowSun(ScreenStar& star) {
  if (star.SunKnown) return;
  ScreenSunPlace((star.Mjd0 - 51544.5) / 36525, star.SunRa, star.SunDec);
  star.SinSunDec = std::sin(star.SunDec * kRad);
  star.CosSunDec = std::cos(star.SunDec * kRad);
  star.SunHour = TurnOf((star.Gmst - star.SunRa) * 15);
  star.SunKnown = true;
}

}  // namespace

namespace {

// A first look at the contact scan from every fourth of its samples, an
// hour apart, that can tell without the others that none of the ten
// windows can hold a crossing. Between two of them the samples the scan
// takes (the offsets X, Y of the Moon from the observer) lie within E of
// the straight line through them: the line departs from the offsets by at
// most their largest second derivative times an hour squared over 8 (the
// kernel of linear interpolation is positive), plus twice GridTrackError
// between the samples and the fit, and rounding. The observer's part has
// second derivative RhoCos omega^2 at most. With those samples' shadow
// function within delta of the line's, the window's parabola is off the
// line's by at most 1.25 delta (the Lebesgue constant), and the window is
// left out by the scan's own test when the line's parabola stays above
// the scan's margin by that much more: the scan would turn the place away.
// The two windows of the hour from (x0, y0) to (x1, y1) at once, with the
// same margins, by bounds that hold over the whole line between them. The
// line's shadow function is a quadratic along it, so the parabola through
// three of its values is the function itself, no lower than at the line's
// point nearest the origin: dMin^2 - k^2; |X| + |Y| on the line is at
// most offMax, the largest |x| of the ends plus the largest |y|. The
// nearest point is an end where the line runs away from the origin from
// it, else inside, at dMin^2 = (p0 x v)^2 / |v|^2 (v = p1 - p0), compared
// without the division. The rounding of these (values below 100 and their
// squares) is inside kCoarseRounding; larger values go to the windows one
// by one.
bool SegmentMisses(double x0, double y0, double x1, double y1, double E, double slack) {
  const double offMax = std::max(std::fabs(x0), std::fabs(x1)) + std::max(std::fabs(y0), std::fabs(y1));
  if (!(offMax < 100)) return false;
  const double delta = 2 * offMax * E + 2 * E * E;
  const double slackMost = 2 * (offMax + 2 * E) * slack + 2 * slack * slack + kShadowRounding;
  const double margin = 1.25 * slackMost + kShadowRounding;
  // dMin^2 - k^2 - 1.25 delta > margin + kCoarseRounding, as dMin^2 > need.
  const double need = static_cast<double>(kMoonRadiusK2) + 1.25 * delta + margin + kCoarseRounding;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const double along = x0 * dx + y0 * dy;
  if (along >= 0) return x0 * x0 + y0 * y0 > need;
  if (-along >= length2) return x1 * x1 + y1 * y1 > need;
  const double across = x0 * dy - y0 * dx;
  return across * across > need * length2;
}

// The Moon's offsets X, Y from the star at sample i of the contact scan, a
// quarter hour apart around Tc, made when a place first asks for them.
void KnowMoonOffsets(const ScreenChunk& chunk, ScreenStar& star, std::size_t i) {
  if (star.Known[i]) return;
  const double x = 0.25 * (static_cast<int>(i) - MoonTrack::kSamples / 2);
  const double t = star.Tc + x / kHoursPerCentury;
  // The Moon's declination within 2.5 hours of Tc, and its right
  // ascension less the star's, stay small angles (about 0.01 and
  // 0.03 radian): their sines and cosines by the series, the
  // declination's by the angle sum from Tc's.
  double moonRa, moonDec, r;
  chunk.TrackMoonAt(t, moonRa, moonDec, r);
  const double dm = moonDec * kRad, dRa = (moonRa - star.Ra) * kRad;
  double sinStep, cosStep, sinDRa, cosDRa;
  SinCosSmall(dm - star.MoonDec, sinStep, cosStep);
  SinCosSmall(dRa, sinDRa, cosDRa);
  const double sinDec = star.SinMoonDec * cosStep + star.CosMoonDec * sinStep;
  const double cosDec = star.CosMoonDec * cosStep - star.SinMoonDec * sinStep;
  star.X[i] = r * cosDec * sinDRa;
  star.Y[i] = r * sinDec * star.Cd - r * cosDec * star.Sd * cosDRa;
  star.Known[i] = true;
}

// The sine and cosine of the Moon's declination at Tc, which the offsets
// turn from, made when a place first asks for them.
void StartTrack(ScreenStar& star) {
  if (star.TrackStarted) return;
  star.SinMoonDec = std::sin(star.MoonDec);
  star.CosMoonDec = std::cos(star.MoonDec);
  star.TrackStarted = true;
}

// The windows it cannot tell so of come back as bits (none: the place sees
// no crossing); the others hold none.
std::uint16_t CoarseLook(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, double slack,
                         ScreenTurn start) {
  const double omega = static_cast<double>(kSiderealRate) * 15 * kRad;  // radians an hour
  const double E =
      (chunk.TrackCurvature + std::fabs(site.RhoCos) * omega * omega) / 8 + 2 * chunk.GridTrackError + kCoarseRounding;
  const double k2 = static_cast<double>(kMoonRadiusK2);
  std::array<double, 6> cx{}, cy{};
  double sinH = start.Sin, cosH = start.Cos;
  for (std::size_t m = 0; m < 6; ++m) {
    const std::size_t i = 4 * m;
    KnowMoonOffsets(chunk, star, i);
    cx[m] = star.X[i] - site.RhoCos * sinH;
    cy[m] = star.Y[i] - (site.RhoSin * star.Cd - site.RhoCos * star.Sd * cosH);
    const double turned = sinH * kHourCos + cosH * kHourSin;
    cosH = cosH * kHourCos - sinH * kHourSin;
    sinH = turned;
  }
  std::uint16_t open = 0;
  for (int j = 0; j < 10; ++j) {
    const auto m = static_cast<std::size_t>(j / 2);
    if (j % 2 == 0 && SegmentMisses(cx[m], cy[m], cx[m + 1], cy[m + 1], E, slack)) {
      ++j;  // both windows of the hour
      continue;
    }
    const double w0 = j % 2 == 0 ? 0 : 0.5;
    double fLine[3], delta = 0, slackMost = 0;
    for (int q = 0; q < 3; ++q) {
      const double w = w0 + 0.25 * q;
      const double lx = cx[m] + (cx[m + 1] - cx[m]) * w, ly = cy[m] + (cy[m + 1] - cy[m]) * w;
      const double off = std::fabs(lx) + std::fabs(ly);
      fLine[q] = lx * lx + ly * ly - k2;
      delta = std::max(delta, 2 * off * E + 2 * E * E);
      slackMost = std::max(slackMost, 2 * (off + 2 * E) * slack + 2 * slack * slack + kShadowRounding);
    }
    const double margin = 1.25 * slackMost + kShadowRounding;
    double least, largest;
    ParabolaRange(fLine[0], fLine[1], fLine[2], least, largest);
    if (!(least - 1.25 * delta > margin + kCoarseRounding)) open = static_cast<std::uint16_t>(open | (1U << j));
  }
  return open;
}

// How far the samples in double may be off the exact ones in each offset:
// the observer's by the uncertainty of the hour angle and of the star's
// declination, the Moon's by the chunk's track slack. The observer's sine
// and cosine of the hour angle at the scan's start come from two angle
// sums, and go from sample to sample by turning an hour at a time (the
// first look) or from the conjunction's by one more angle sum (the
// windows' samples): their rounding stays below 1E-13.
double SampleSlack(const ScreenChunk& chunk, const ScreenSite& site) {
  return std::fabs(site.RhoCos) * (chunk.AngleSlack * kRad + 1E-13) +
         (std::fabs(site.RhoCos) + std::fabs(site.RhoSin)) * kPlaceSlack * kRad + chunk.TrackSlack;
}

// The shadow function at the samples of the contact scan at a place, each
// made when first asked for, with how far it may be off the exact one.
class ShadowSamples {
 public:
  ShadowSamples(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, ScreenTurn hour, double slack)
      : chunk_(chunk), star_(star), site_(site), hour_(hour), slack_(slack) {}

  void Make(std::size_t i) {
    if ((made_ >> i & 1U) != 0) return;
    made_ |= 1U << i;
    KnowMoonOffsets(chunk_, star_, i);
    // The hour angle a quarter hour a sample from the scan's start.
    const ScreenTurn h = Sum(hour_, kSixteenthTurns[4 * i]);
    const double X = star_.X[i] - site_.RhoCos * h.Sin;
    const double Y = star_.Y[i] - (site_.RhoSin * star_.Cd - site_.RhoCos * star_.Sd * h.Cos);
    f_[i] = X * X + Y * Y - static_cast<double>(kMoonRadiusK2);
    // (X + d)^2 - X^2 = 2 X d + d^2 in each offset, and the rounding of both.
    slackOf_[i] = 2 * (std::fabs(X) + std::fabs(Y)) * slack_ + 2 * slack_ * slack_ + kShadowRounding;
  }
  double F(std::size_t i) const { return f_[i]; }
  double Slack(std::size_t i) const { return slackOf_[i]; }

 private:
  const ScreenChunk& chunk_;
  ScreenStar& star_;
  const ScreenSite& site_;
  const ScreenTurn hour_;
  const double slack_;
  std::array<double, MoonTrack::kSamples> f_{}, slackOf_{};
  std::uint32_t made_ = 0;  // bit i: f_[i] and slackOf_[i] are made
};

// Of the windows `open`, those that can hold a crossing, and the pieces of
// them (a quarter of a window each) that can hold a contact.
struct CrossingPieces {
  std::uint16_t windows = 0;  // bit j: window j can hold a crossing
  std::uint64_t pieces = 0;   // bit s: piece s, 4 j to 4 j + 3 in window j, can hold a contact
  std::uint64_t single = 0;   // bit s: piece s holds at most one
};

CrossingPieces FindCrossings(ShadowSamples& samples, std::uint16_t open) {
  CrossingPieces found;
  for (int j = 0; j < 10; ++j) {
    if ((open >> j & 1U) == 0) continue;
    const auto i = static_cast<std::size_t>(2 * j);
    samples.Make(i);
    samples.Make(i + 1);
    samples.Make(i + 2);
    // The exact parabola is off this one by at most 1.25 times the largest
    // slack of its samples (the Lebesgue constant of three equally spaced
    // nodes); one positive or negative throughout the window by more has
    // no root in it.
    const double slackMost = std::max({samples.Slack(i), samples.Slack(i + 1), samples.Slack(i + 2)});
    const double margin = 1.25 * slackMost + kShadowRounding;
    const double f0 = samples.F(i), f1 = samples.F(i + 1), f2 = samples.F(i + 2);
    double least, largest;
    ParabolaRange(f0, f1, f2, least, largest);
    if (least > margin || largest < -margin) continue;
    found.windows = static_cast<std::uint16_t>(found.windows | (1U << j));
    unsigned one;
    found.pieces |= static_cast<std::uint64_t>(RootPieces(f0, f1, f2, slackMost, margin, one)) << (4 * j);
    found.single |= static_cast<std::uint64_t>(one) << (4 * j);
  }
  return found;
}

// Whether the contacts in `found` can be listed at the place. A contact
// listed on its own needs its altitude and its Sun in one piece that can
// hold a crossing; a pair needs one of its contacts high enough and the Sun
// at its middle. The middle of piece s lies 2 s + 1 sixteenths of an hour
// after the scan's start; the middle of two contacts in pieces s and s'
// lies within half a piece (and the pieces' widening) of s + s' + 1. Both
// contacts lie in one piece s only where it can hold two.
class ContactSky {
 public:
  ContactSky(const ScreenChunk& chunk, const PlaceSky& sky, ScreenTurn hour, ScreenTurn sunHour,
             const CrossingPieces& found)
      : chunk_(chunk),
        sky_(sky),
        hour_(hour),
        sunHour_(sunHour),
        found_(found),
        first_(std::countr_zero(found.pieces)),
        last_(63 - std::countl_zero(found.pieces)) {}

  // A piece that can hold a contact with the star high enough in it, and,
  // with `dark`, the Sun low enough too.
  bool AnyPieceSeen(bool dark) const {
    for (int s = first_; s <= last_; ++s) {
      if ((found_.pieces >> s & 1U) == 0 || !sky_.HighEnough(Sum(hour_, Middle(2 * s + 1)), chunk_.StarPieceHalf))
        continue;
      if (!dark || sky_.DarkEnough(Sum(sunHour_, Middle(2 * s + 1)), chunk_.SunPieceHalf)) return true;
    }
    return false;
  }
  // Two pieces that can hold the two contacts with the Sun low enough at
  // their middle.
  bool AnyPairDark() const {
    std::bitset<128> sums;  // bit q: two pieces that can hold the two contacts make q
    for (int s = first_; s <= last_; ++s) {
      if ((found_.pieces >> s & 1U) == 0) continue;
      if ((found_.single >> s & 1U) == 0) sums.set(static_cast<std::size_t>(2 * s));
      for (int t = s + 1; t <= last_; ++t) {
        if ((found_.pieces >> t & 1U) != 0) sums.set(static_cast<std::size_t>(s + t));
      }
    }
    for (int q = 2 * first_; q <= 2 * last_; ++q) {
      if (sums[static_cast<std::size_t>(q)] && sky_.DarkEnough(Sum(sunHour_, Middle(q + 1)), chunk_.SunPieceHalf))
        return true;
    }
    return false;
  }

 private:
  static ScreenTurn Middle(int sixteenths) { return kSixteenthTurns[static_cast<std::size_t>(sixteenths)]; }

  const ScreenChunk& chunk_;
  const PlaceSky& sky_;
  const ScreenTurn hour_, sunHour_;
  const CrossingPieces& found_;
  const int first_, last_;
};

}  // namespace

bool ScreenPlace(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, std::uint16_t* windows) {
  const PlaceSky sky{star, site};
  // The hour angles at the place at the screen's conjunction: the
  // Greenwich ones less the longitude.
  const ScreenTurn hour = Difference(star.Hour, site.Lon);
  if (!sky.HighEnough(hour, chunk.StarScanHalf)) return false;
  KnowSun(star);
  const ScreenTurn sunHour = Difference(star.SunHour, site.Lon);
  if (!sky.DarkEnough(sunHour, chunk.SunScanHalf)) return false;
  StartTrack(star);
  // The contact scan's ten windows of half an hour, each a parabola
  // through three samples of the shadow function a quarter hour apart:
  // which of them can hold a crossing. Only the windows the first look
  // leaves open are looked at again, from their own samples.
  const double slack = SampleSlack(chunk, site);
  const std::uint16_t open = CoarseLook(chunk, star, site, slack, Sum(hour, kSixteenthTurns[0]));
  if (open == 0) return false;
  ShadowSamples samples(chunk, star, site, hour, slack);
  const CrossingPieces found = FindCrossings(samples, open);
  if (found.pieces == 0) return false;
  // The contacts lie in the pieces that can hold a crossing.
  const ContactSky contacts(chunk, sky, hour, sunHour, found);
  const bool seen =
      site.PerEvent ? contacts.AnyPieceSeen(true) : contacts.AnyPieceSeen(false) && contacts.AnyPairDark();
  if (seen && windows != nullptr) *windows = found.windows;
  return seen;
}

}  // namespace predict
