#include "astro/textformat.h"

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
  while (i < t.size() && IsDigit(t[i])) { ++i; ++digits; }
  if (allowReal && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) { ++i; ++digits; }
  }
  if (digits == 0) return i;  // no digit where one must stand
  if (allowReal && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) { ++i; ++expDigits; }
    if (expDigits == 0) return i;
  }
  return i < t.size() ? i : std::string_view::npos;
}

}  // namespace

std::string IntToText(std::int32_t Value, int Width) {
  return RightAlign(std::to_string(Value), Width);
}

std::string RealToText(Real Value, int Width, int Decimals) {
  char buffer[6000];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, Decimals);
  std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
  return RightAlign(std::move(text), Width);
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

std::string AngleToText(Real Value, int Decimals) {
  const std::string sign = Value >= 0 ? " " : "-";
  std::int16_t d, m;
  Real s;
  SplitDms(std::fabs(Value), d, m, s);
  const int secondsWidth = Decimals > 0 ? Decimals + 3 : 2;
  const std::string text = sign + IntToText(d, 1) + " " + SpacesToZeros(IntToText(m, 2)) + " " +
                           SpacesToZeros(RealToText(s, secondsWidth, Decimals));
  return PadLeft(text, U' ', Decimals > 0 ? Decimals + 11 : 10);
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

std::int32_t TextToInt(std::string_view Text) {
  if (ConvError != 0) return 0;
  std::size_t start = 0;
  bool negative = false;
  const std::size_t bad = ScanNumber(Text, false, start, negative);
  if (bad != std::string_view::npos) {
    ConvError = CharPosition(Text, bad);
    return 0;
  }
  std::int64_t value = 0;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (std::size_t i = start; i < Text.size(); ++i) {
    value = value * 10 + (Text[i] - '0');
    if (value > limit) {
      ConvError = CharPosition(Text, i);
      return 0;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

Real TextToReal(std::string_view Text) {
  if (ConvError != 0) return 0;
  std::size_t start = 0;
  bool negative = false;
  const std::size_t bad = ScanNumber(Text, true, start, negative);
  if (bad != std::string_view::npos) {
    ConvError = CharPosition(Text, bad);
    return 0;
  }
  // from_chars reads neither a leading "+" nor a leading ".": give it "0."
  std::string digits(Text.substr(start));
  if (!digits.empty() && digits[0] == '.') digits = "0" + digits;
  long double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) {
    const std::size_t e = digits.find_first_of("eE");
    const bool underflow = result.ec == std::errc::result_out_of_range && e != std::string::npos &&
                           e + 1 < digits.size() && digits[e + 1] == '-';
    if (underflow) {
      value = 0;  // too small for any real: zero for every use here
    } else {
      ConvError = CharPosition(Text, start);
      return 0;
    }
  }
  return negative ? -value : value;
}

}  // namespace astro
