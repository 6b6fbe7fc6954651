// The calculation methods as one type, with every trait of each in one
// table: the three classic ones fit the lunar series over each chunk at
// their order, the reference one takes the Moon and the Sun of the Swiss
// Ephemeris, a measured ET - UT and its own contact search. The dialog, the
// settings, the results' titles, the command line and the engine read a
// method's traits from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace predict {

// In the order of the accuracy index: the settings' value (0..3) and the
// stars dialog's button.
enum class Method : std::uint8_t { Fast, Normal, Precise, Reference };

struct MethodTraits {
  Method Id;
  // The degree of the Moon's Chebyshev fit of a chunk (the reference
  // method keeps the precise method's, for the skip of distant stars).
  std::int16_t FitOrder;
  // The Moon and the Sun from the ephemeris files, the measured ET - UT
  // and the method's own contacts, instead of the lunar series, the
  // estimate and the fundamental-plane scan.
  bool OwnMoon;
  const char* Key;     // tarvin-predict --method, and the rows of csv and json
  const char* Title;   // the results' title («Метод расчета - ...»), 10 characters
  const char* Button;  // the stars dialog's radio button
};

inline constexpr std::array<MethodTraits, 4> kMethods = {{
    {Method::Fast, 4, false, "fast", "быстрый   ", "Низкая"},
    {Method::Normal, 8, false, "normal", "нормальный", "Стандартная"},
    {Method::Precise, 12, false, "precise", "точный    ", "Высокая"},
    {Method::Reference, 12, true, "reference", "эталонный ", "Эталонная"},
}};

inline constexpr int kMethodCount = static_cast<int>(kMethods.size());

constexpr int AccuracyIndex(Method m) { return static_cast<int>(m); }
inline constexpr int kReferenceMethod = AccuracyIndex(Method::Reference);

// The traits of an accuracy index; one out of range is the normal method's,
// as the titles and the command line's rows have always taken it.
constexpr const MethodTraits& TraitsOf(int accuracyIndex) {
  return kMethods[static_cast<std::size_t>(
      accuracyIndex >= 0 && accuracyIndex < kMethodCount ? accuracyIndex : AccuracyIndex(Method::Normal))];
}
constexpr const MethodTraits& TraitsOf(Method m) { return TraitsOf(AccuracyIndex(m)); }

// The method of a command-line key, none for another text.
constexpr std::optional<Method> MethodOfKey(std::string_view key) {
  for (const MethodTraits& m : kMethods)
    if (key == m.Key) return m.Id;
  return std::nullopt;
}

// The table lists each method once, at its own index.
static_assert([] {
  for (int i = 0; i < kMethodCount; ++i)
    if (AccuracyIndex(kMethods[static_cast<std::size_t>(i)].Id) != i) return false;
  return true;
}());

}  // namespace predict
