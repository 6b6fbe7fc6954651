// The period dialog ("Укажите интервал расчета"): the typed first and last
// dates, or the two calendars behind its Calendar button; then the year
// checks and, where the estimate of ET - UT is not trusted, the question for
// it. The typed texts are read by app/period.h, the arithmetic is
// predict/period.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui.h"
#include "predict/method.h"
#include "predict/period.h"
#include "windowed/app_tables.h"
#include "windowed/calendar.h"

namespace app {

using astro::Real;

// The month calendar on the screen: its keys (also passed on to the dialog
// where the dialog has a use for them) and the clicks on the month arrows.
class DatePickerView : public platform::ui::View {
 public:
  explicit DatePickerView(std::int32_t day) : picker_(day) {}
  TDatePicker& Picker() { return picker_; }
  std::vector<std::string> Lines(int, int) override { return picker_.Lines(); }
  std::vector<platform::ui::Highlight> Highlights() const override;
  bool Key(platform::ui::ViewKey key, char32_t ch) override;
  void Click(int x, int y, bool) override { picker_.Click(x, y); }

 private:
  TDatePicker picker_;
};

// Two picked days, as Modified Julian Day numbers.
struct PickedDays {
  std::int32_t Start = 0, End = 0;
};

// "Calendars": the first and the last day of the period picked on two
// month calendars that start on the given days.
class CalendarsDialog {
 public:
  CalendarsDialog(HelpCtx help, PickedDays days);
  // The days picked; nothing when cancelled.
  std::optional<PickedDays> Run();

 private:
  // The views outlive the dialog that draws them.
  DatePickerView first_, second_;
  platform::ui::Dialog dialog_;
};

// The question for ET - UT of the middle year, with the text shown in its
// line: the text typed, or nothing when cancelled. For the reference method
// it says that the value shown is the period's middle one and that each
// contact takes its own unless another is typed.
class DeltaTDialog {
 public:
  DeltaTDialog(std::int16_t middleYear, const std::string& text, bool ownPerContact = false);
  std::optional<std::string> Run();

 private:
  platform::ui::Dialog dialog_;
  platform::ui::InputLine line_;
};

// Asks for ET - UT, with the typed text, until it is a usable number:
// the seconds, or nothing when cancelled. With `ownPerContact` (the
// reference method), `changed` says whether another value than the one
// proposed was typed.
std::optional<Real> AskDeltaT(std::int16_t middleYear, Real estimate, bool ownPerContact, bool& changed);

// What the period dialog settles: the period and its ET - UT.
struct PeriodChoice {
  predict::Period Range;
  Real DeltaT = 0;
  // The reference method with the value proposed: each contact takes the
  // measured ET - UT of its moment, DeltaT being the period's middle one.
  bool OwnDeltaT = false;
};

class PeriodDialog {
 public:
  // The typed dates start from the whole current year, the calendars from
  // its first and last day.
  PeriodDialog() : PeriodDialog(CurrentYear()) {}
  // For a calculation method: the reference method proposes its measured
  // ET - UT and asks only past the last year observed.
  struct ForMethod {
    int AccuracyIndex;
  };
  explicit PeriodDialog(ForMethod method) : PeriodDialog(CurrentYear()) { accuracy_ = method.AccuracyIndex; }
  // The period and its ET - UT; nothing when cancelled, when the years are
  // out of range, when the question for ET - UT is cancelled, or when a
  // typed text is no whole number of 0..65535.
  std::optional<PeriodChoice> Run();

 private:
  explicit PeriodDialog(int year);
  int accuracy_ = predict::AccuracyIndex(predict::Method::Normal);
  PickedDays days_;
  std::array<std::string, 6> texts_;
  platform::ui::Dialog dialog_;
  std::array<platform::ui::InputLine, 6> dates_;
};

}  // namespace app
