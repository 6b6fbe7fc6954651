// The period dialog's typed texts: the dates as typed turned into a period
// (predict/period.h does the arithmetic), and the typed ET - UT.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "predict/period.h"

namespace app {

using astro::Real;

// The typed dates of the period dialog (start year, month, day, end year,
// month, day): the period, the two years for the range test, and whether
// every text was a whole number of 0..65535. A text that fails leaves the
// fields after it at 0, as one shared conversion error does.
struct TypedPeriod : predict::DatedPeriod {
  TypedPeriod() = default;
  // Picked days: nothing typed, nothing to fail.
  TypedPeriod(const predict::DatedPeriod& picked) : predict::DatedPeriod(picked) {}  // NOLINT: implicit
  bool Converted = true;
};
TypedPeriod PeriodFromTexts(const std::array<std::string, 6>& texts);

// A typed ET - UT: a number of magnitude below 1000 seconds.
std::optional<Real> AcceptDeltaT(const std::string& text);

}  // namespace app
