#include "astro/textformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace astro {

std::int16_t ConvError = 0;

void ClearConvError() { ConvError = 0; }

namespace {

std::string RightAlign(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
  }
  return text;
}

// 1-based character position of byte offset `offset` in `text`.
std::int16_t CharPosition(std::string_view text, std::size_t offset) {
  const std::size_t pos = Utf8Length(text.substr(0, offset)) + 1;
  return static_cast<std::int16_t>(pos > 32767 ? 32767 : pos);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Scans a number; returns the byte offset of the first rejected character,
// or npos when the whole text is a number. [start, end) is the number
// without leading blanks and without a leading "+".
std::size_t ScanNumber(std::string_view t, bool allowReal, std::size_t& start, bool& negative) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  start = i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) {
    ++i;
    ++digits;
  }
  if (allowReal && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return i;  // no digit where one must stand
  if (allowReal && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return i;
  }
  return i < t.size() ? i : std::string_view::npos;
}

}  // namespace

std::string IntToText(std::int32_t Value, int Width) { return RightAlign(std::to_string(Value), Width); }

namespace {

// Significant digits of the 6-byte real of the records: a value is rounded
// as the decimal number these digits spell, not as its binary value, so a
// magnitude stored as 7.25 rounds like 7.25 and not like 7.2499999999991.
constexpr int kReal48Digits = 12;

// |Value| with Decimals digits after the point, from its decimal form to
// kReal48Digits significant digits, an exact half rounded away from zero.
std::string FixedFromDecimalForm(Real magnitude, int decimals) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kReal48Digits - 1);
  // "d.ddddddddddde+XX": the digits and the power of ten of the first one.
  std::string digits;
  const char* p = buffer;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p + 1 < r.ptr && p[1] == '+'), r.ptr, exponent);
  // Digits before the point, and digits kept in all.
  const long long whole = static_cast<long long>(exponent) + 1;
  const long long kept = whole + decimals;
  std::string out;  // the kept digits, as a whole number of units of the last place
  if (kept >= static_cast<long long>(digits.size())) {
    out = digits + std::string(static_cast<std::size_t>(kept - static_cast<long long>(digits.size())), '0');
  } else if (kept >= 0) {
    out = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
      std::size_t i = out.size();
      while (i > 0 && out[i - 1] == '9') out[--i] = '0';
      if (i == 0) out.insert(out.begin(), '1');
      else ++out[i - 1];
    }
  }
  if (magnitude == 0) out.clear();
  // Leading zeros so that there is at least one digit before the point.
  const std::size_t need = static_cast<std::size_t>(decimals) + 1;
  if (out.size() < need) out.insert(0, need - out.size(), '0');
  if (decimals == 0) return out;
  out.insert(out.size() - static_cast<std::size_t>(decimals), ".");
  return out;
}

// The same digits as FixedFromDecimalForm without the decimal form, where
// that is sure to give them, written at `out`; their count, or 0 where it is
// not sure.
//
// The decimal form d of the magnitude v lies within half a unit of its 12th
// digit: |d - v| <= 0.5e-11 v. FixedFromDecimalForm rounds d * 10^decimals
// to the nearest whole number, a half upward. q = v * 10^decimals, computed
// with one rounding (10^decimals is exact), lies within 2^-64 q of
// v * 10^decimals. When q is farther than q * 1e-11 from every half, d *
// 10^decimals lies on the same side of the same half as q (and is no half
// itself), so both round to the whole number nearest to q.
std::size_t FixedFromValue(Real magnitude, int decimals, char* out) {
  static constexpr Real kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if (decimals < 0 || decimals > 6 || !(magnitude < 1E9L)) return 0;
  const Real q = magnitude * kPowers[decimals];        // below 1e15: its whole part fits 64 bits
  auto units = FloorToInt64(q);                        // q >= 0, below 2^62
  const Real fraction = q - static_cast<Real>(units);  // exact: the bits of q below its units
  const Real margin = q * 1E-11L + 1E-15L;             // the 1e-15 covers the rounding of the bounds below
  if (fraction > 0.5L + margin) ++units;
  else if (!(fraction < 0.5L - margin)) return 0;
  // The digits, with leading zeros so that there is at least one before
  // the point.
  char digits[32];
  const std::size_t need = static_cast<std::size_t>(decimals) + 1;
  std::fill(digits, digits + need, '0');
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, units);
  const auto count = static_cast<std::size_t>(r.ptr - buffer);
  const std::size_t total = std::max(count, need);
  std::copy(buffer, r.ptr, digits + (total - count));
  const std::size_t whole = total - static_cast<std::size_t>(decimals);
  std::copy(digits, digits + whole, out);
  if (decimals == 0) return whole;
  out[whole] = '.';
  std::copy(digits + whole, digits + total, out + whole + 1);
  return total + 1;
}

// `text` right-aligned in `width` characters, appended to `out`.
void AppendRightAligned(std::string& out, const char* text, std::size_t size, int width) {
  if (width > 0 && size < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - size, ' ');
  out.append(text, size);
}

}  // namespace

void AppendRealText(std::string& Out, Real Value, int Width, int Decimals) {
  if (std::isfinite(Value)) {
    char text[40];
    text[0] = '-';
    const std::size_t sign = std::signbit(Value) ? 1 : 0;
    const std::size_t n = FixedFromValue(std::fabs(Value), Decimals, text + sign);
    if (n > 0) return AppendRightAligned(Out, text, sign + n, Width);
  }
  Out += RealToText(Value, Width, Decimals);
}

std::string RealToText(Real Value, int Width, int Decimals) {
  if (!std::isfinite(Value)) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return RightAlign(std::string(buffer, result.ptr), Width);
  }
  char text[40];
  text[0] = '-';
  const std::size_t sign = std::signbit(Value) ? 1 : 0;
  const std::size_t n = FixedFromValue(std::fabs(Value), Decimals, text + sign);
  if (n > 0) {
    std::string out;
    AppendRightAligned(out, text, sign + n, Width);
    return out;
  }
  return RightAlign((sign ? "-" : "") + FixedFromDecimalForm(std::fabs(Value), Decimals), Width);
}

void AppendIntText(std::string& Out, std::int32_t Value, int Width) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, Value);
  AppendRightAligned(Out, text, static_cast<std::size_t>(r.ptr - text), Width);
}

void SplitDms(Real Value, std::int16_t& D, std::int16_t& M, Real& S) {
  Real a = std::fabs(Value);
  D = static_cast<std::int16_t>(Trunc(a));
  a = (a - D) * 60.0L;
  M = static_cast<std::int16_t>(Trunc(a));
  S = (a - M) * 60.0L;
  if (Value < 0) {
    if (D != 0) D = static_cast<std::int16_t>(-D);
    else if (M != 0) M = static_cast<std::int16_t>(-M);
    else S = -S;
  }
}

namespace {

// The layout of AngleToText from its parts: sign, degrees, two-digit minutes
// and the seconds' text, padded on the left to its width.
std::string DmsLayout(const std::string& sign, std::int32_t d, std::int32_t m, const std::string& seconds,
                      int decimals) {
  const std::string text = sign + IntToText(d, 1) + " " + SpacesToZeros(IntToText(m, 2)) + " " + SpacesToZeros(seconds);
  return PadLeft(text, U' ', decimals > 0 ? decimals + 11 : 10);
}

}  // namespace

std::string AngleToText(Real Value, int Decimals) {
  const std::string sign = Value >= 0 ? " " : "-";
  std::int16_t d, m;
  Real s;
  SplitDms(std::fabs(Value), d, m, s);
  const int secondsWidth = Decimals > 0 ? Decimals + 3 : 2;
  return DmsLayout(sign, d, m, RealToText(s, secondsWidth, Decimals), Decimals);
}

std::string WholeSecondsToText(std::int64_t Seconds) {
  std::string out;
  AppendWholeSecondsText(out, Seconds);
  return out;
}

void AppendWholeSecondsText(std::string& Out, std::int64_t Seconds) {
  // AngleToText's layout: sign, degrees, two-digit minutes and seconds,
  // padded on the left (or cut) to 10 characters.
  constexpr std::size_t kWidth = 10;
  const std::int64_t a = Seconds < 0 ? -Seconds : Seconds;
  const auto d = static_cast<std::int32_t>(a / 3600);
  const auto m = static_cast<std::int32_t>(a / 60 % 60);
  const auto s = static_cast<std::int32_t>(a % 60);
  char text[32];
  text[0] = Seconds >= 0 ? ' ' : '-';
  const auto r = std::to_chars(text + 1, text + 20, d);
  char* p = r.ptr;
  *p++ = ' ';
  *p++ = static_cast<char>('0' + m / 10);
  *p++ = static_cast<char>('0' + m % 10);
  *p++ = ' ';
  *p++ = static_cast<char>('0' + s / 10);
  *p++ = static_cast<char>('0' + s % 10);
  const auto size = static_cast<std::size_t>(p - text);
  if (size < kWidth) Out.append(kWidth - size, ' ');
  Out.append(text, std::min(size, kWidth));
}

std::string SpacesToZeros(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) out += c == ' ' ? '0' : c;
  return out;
}

std::string PadLeft(std::string_view Text, char32_t Fill, int Width) {
  if (Width <= 0) return {};
  const std::size_t width = static_cast<std::size_t>(Width);
  const std::size_t length = Utf8Length(Text);
  if (length >= width) return std::string(Utf8Prefix(Text, width));
  std::string out;
  std::string fill;
  base::AppendUtf8(fill, Fill);
  for (std::size_t i = length; i < width; ++i) out += fill;
  out += Text;
  return out;
}

Scanned<std::int32_t> ScanInt(std::string_view Text) {
  std::size_t start = 0;
  bool negative = false;
  const std::size_t bad = ScanNumber(Text, false, start, negative);
  if (bad != std::string_view::npos) return {0, CharPosition(Text, bad)};
  std::int64_t value = 0;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (std::size_t i = start; i < Text.size(); ++i) {
    value = value * 10 + (Text[i] - '0');
    if (value > limit) return {0, CharPosition(Text, i)};
  }
  return {static_cast<std::int32_t>(negative ? -value : value), 0};
}

namespace {

// Powers of ten that long double holds exactly: 10^k = 2^k * 5^k, and 5^27
// still fits in its 64-bit significand.
constexpr int kExactPowersOfTen = 27;
constexpr long double kPowersOfTen[kExactPowersOfTen + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The value of a number of ScanNumber's grammar (no blanks, no sign) when it
// has at most 19 significant digits and its power of ten is within 10^27:
// the digits m are an exact integer (below 10^19 < 2^64) and 10^k is exact,
// so m * 10^k or m / 10^k is one correctly rounded operation, which is the
// correctly rounded value of the decimal number: the value the library's
// conversion gives, both in round-to-nearest (the program's only mode).
// False for any other number, which the library converts.
bool ExactShortDecimal(std::string_view t, long double& value) {
  std::uint64_t digits = 0;
  int significant = 0;
  int power = 0;  // of ten, of the last digit read
  std::size_t i = 0;
  bool fraction = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (fraction) --power;
    if (significant == 0 && c == '0') continue;  // a leading zero
    if (++significant > 19) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (i < t.size()) {  // 'e' or 'E', an optional sign and at least one digit
    ++i;
    const bool negativeExponent = t[i] == '-';
    if (t[i] == '+' || t[i] == '-') ++i;
    int exponent = 0;
    for (; i < t.size(); ++i) {
      exponent = exponent * 10 + (t[i] - '0');
      if (exponent > 1000) return false;
    }
    power += negativeExponent ? -exponent : exponent;
  }
  if (power < -kExactPowersOfTen || power > kExactPowersOfTen) return false;
  const auto m = static_cast<long double>(digits);
  value = power >= 0 ? m * kPowersOfTen[power] : m / kPowersOfTen[-power];
  return true;
}

}  // namespace

Scanned<Real> ScanReal(std::string_view Text) {
  std::size_t start = 0;
  bool negative = false;
  const std::size_t bad = ScanNumber(Text, true, start, negative);
  if (bad != std::string_view::npos) return {0, CharPosition(Text, bad)};
  long double exact = 0;
  if (ExactShortDecimal(Text.substr(start), exact)) return {negative ? -exact : exact, 0};
  // from_chars reads neither a leading "+" nor a leading ".": give it "0."
  std::string digits(Text.substr(start));
  if (!digits.empty() && digits[0] == '.') digits = "0" + digits;
  long double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) {
    const std::size_t e = digits.find_first_of("eE");
    const bool underflow = result.ec == std::errc::result_out_of_range && e != std::string::npos &&
                           e + 1 < digits.size() && digits[e + 1] == '-';
    if (!underflow) return {0, CharPosition(Text, start)};
    value = 0;  // too small for any real: zero for every use here
  }
  return {negative ? -value : value, 0};
}

std::int32_t TextToInt(std::string_view Text) {
  if (ConvError != 0) return 0;
  const Scanned<std::int32_t> s = ScanInt(Text);
  ConvError = s.BadPosition;
  return s.Value;
}

Real TextToReal(std::string_view Text) {
  if (ConvError != 0) return 0;
  const Scanned<Real> s = ScanReal(Text);
  ConvError = s.BadPosition;
  return s.Value;
}

}  // namespace astro
