// Text of numbers and angles; typed numbers read by pure scanners, and the
// dialogs' conversions over them that share one program-wide error flag, so
// that a dialog can convert several fields and test for an error once.
//
// Texts are UTF-8; widths and positions count characters, not bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "astro/timescale.h"
#include "base/utf8.h"

namespace astro {

// 0 while no conversion has failed since the last ClearConvError; otherwise
// the 1-based character position that the first failing conversion rejected.
extern std::int16_t ConvError;
void ClearConvError();

// Decimal text right-aligned in Width characters (longer if needed).
std::string IntToText(std::int32_t Value, int Width);
// Fixed-point text with Decimals digits after the point (no point when 0),
// right-aligned in Width characters. The value is rounded as its decimal
// form to the 12 significant digits of the 6-byte real, an exact half away
// from zero (7.25 gives 7.3, -2.5 gives -3). The decimal point is always ".".
std::string RealToText(Real Value, int Width, int Decimals);
// floor(Value) as an integer, for |Value| < 2^62, by the rounding of
// NearestWholeBelow2To62 (a whole number above Value is one too high);
// llrint converts that whole number as it is.
inline std::int64_t FloorToInt64(Real Value) {
  const Real whole = NearestWholeBelow2To62(Value);
  return std::llrint(whole) - (whole > Value ? 1 : 0);
}
// IntToText, RealToText and WholeSecondsToText appended to Out.
void AppendIntText(std::string& Out, std::int32_t Value, int Width);
void AppendRealText(std::string& Out, Real Value, int Width, int Decimals);
void AppendWholeSecondsText(std::string& Out, std::int64_t Seconds);
// |x| split into degrees, minutes, seconds; for x < 0 the sign goes to the
// first non-zero part.
void SplitDms(Real Value, std::int16_t& D, std::int16_t& M, Real& S);
// Signed angle (or time) as "D MM SS[.s]", padded on the left to Decimals + 11
// characters (10 when Decimals = 0). Seconds are rounded by themselves:
// 59.96 with one decimal prints as 60.0.
std::string AngleToText(Real Value, int Decimals);
// A whole number of seconds (of time or arc) in the layout of
// AngleToText(x, 0), split with the carry: 43200 is " 12 00 00".
std::string WholeSecondsToText(std::int64_t Seconds);
std::string SpacesToZeros(std::string_view Text);
// Exactly Width characters: Fill on the left of a shorter text, a longer
// one cut to its first Width characters.
std::string PadLeft(std::string_view Text, char32_t Fill, int Width);

// What a scanner read: the value, or (value 0) the 1-based character
// position of the first character it rejected.
template <typename T>
struct Scanned {
  T Value = 0;
  std::int16_t BadPosition = 0;  // 0 when the whole text is the number
  bool Ok() const { return BadPosition == 0; }
};

// A number as a person types it: optional blanks, optional sign, digits; for
// reals also a fraction and an exponent ("-1.5", ".5", "2e-3"). Anything
// else, or a value out of range, is refused at the first character that
// does not belong. No state is shared: the catalogue reader (on the engine's
// thread) and the option parser call these.
Scanned<std::int32_t> ScanInt(std::string_view Text);
Scanned<Real> ScanReal(std::string_view Text);

// The dialogs' conversions: the scanner's value, or 0 with ConvError set to
// the position it rejected. When ConvError is already set the text is not
// looked at and 0 is returned.
std::int32_t TextToInt(std::string_view Text);
Real TextToReal(std::string_view Text);

// Characters of a UTF-8 text, and its first characters (base/utf8.h).
using base::Utf8Length;
using base::Utf8Prefix;

}  // namespace astro
