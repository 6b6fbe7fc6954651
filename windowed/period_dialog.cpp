/*
 * Asks for the period of a calculation and, when needed, for ET - UT. PeriodDialog::Run is the
 * main path: the typed dates, or the days picked in CalendarsDialog, become one TypedPeriod, its
 * years are checked, and AskDeltaT runs DeltaTDialog when MethodDeltaT reports the difference as
 * not known. A cancelled step gives up the whole choice. The OnValid checks only refuse bad text;
 * the values are read from the fields after Execute returns.
 */
#include "windowed/period_dialog.h"

#include <algorithm>

#include "astro/textformat.h"
#include "common/period.h"
#include "predict/events.h"
#include "predict/run_method.h"
#include "windowed/refusal_box.h"

namespace app {

using namespace platform::ui;

// ---------------------------------------------------------------- calendars

std::vector<Highlight> DatePickerView::Highlights() const {
  const TDatePicker::Cell c = picker_.SelectedCell();
  // The month arrows can show a month without the selected day; its line is then -1 and nothing is
  // highlighted.
  if (c.Line < 0) return {};
  return {{c.Line, c.Column, 2, true}};
}

// True means that the key was used. Plus and minus arrive as characters, so ch tells them apart,
// and other characters are left to the dialog.
bool DatePickerView::Key(ViewKey key, char32_t ch) {
  switch (key) {
    case ViewKey::CtrlPgUp: picker_.Press(PickerKey::CtrlPgUp); return true;
    case ViewKey::PgUp: picker_.Press(PickerKey::PgUp); return true;
    case ViewKey::Down: picker_.Press(PickerKey::Down); return true;
    case ViewKey::Right: picker_.Press(PickerKey::Right); return true;
    case ViewKey::CtrlPgDn: picker_.Press(PickerKey::CtrlPgDn); return true;
    case ViewKey::PgDn: picker_.Press(PickerKey::PgDn); return true;
    case ViewKey::Up: picker_.Press(PickerKey::Up); return true;
    case ViewKey::Left: picker_.Press(PickerKey::Left); return true;
    case ViewKey::Char:
      if (ch == U'+') picker_.Press(PickerKey::Plus);
      else if (ch == U'-') picker_.Press(PickerKey::Minus);
      else return false;
      return true;
    default: return false;  // Tab, Enter and the rest are the dialog's
  }
}

// 49 by 18 cells, centred on the desktop; the calendars open on the days
// given (from the period dialog, the first and the last day of its year),
// built on today and then turned to them.
CalendarsDialog::CalendarsDialog(HelpCtx help, PickedDays days)
    : first_(TodayDayNumber()), second_(TodayDayNumber()), dialog_(CentredOnDesktop(49, 18), "Calendars", help) {
  const ViewControl a = dialog_.AddView({3, 4, 3 + TDatePicker::kWidth, 4 + TDatePicker::kHeight}, first_);
  dialog_.AddLabel({2, 3, 22, 4}, "   Начала расчета", a);
  const ViewControl b = dialog_.AddView({26, 4, 26 + TDatePicker::kWidth, 4 + TDatePicker::kHeight}, second_);
  dialog_.AddLabel({25, 3, 46, 4}, "   Конца расчета", b);
  dialog_.AddStaticText({15, 2, 39, 3}, "    Введите время..");
  dialog_.AddButton({9, 15, 19, 17}, "~O~k", cmOK, true);
  dialog_.AddButton({31, 15, 41, 17}, "Cancel", cmCancel, false);
  first_.Picker().SetDayNumber(days.Start);
  second_.Picker().SetDayNumber(days.End);
  dialog_.Focus(a);
}

std::optional<PickedDays> CalendarsDialog::Run() {
  // Any ending other than Ok counts as a cancel, so the picked days are returned on Ok alone.
  if (dialog_.Execute() != cmOK) return std::nullopt;
  return PickedDays{first_.Picker().DayNumber, second_.Picker().DayNumber};
}

// ---------------------------------------------------------------- ET - UT

// The desktop less 18 columns at each side and 7 lines at top and bottom.
DeltaTDialog::DeltaTDialog(std::int16_t middleYear, const std::string& text, bool ownPerContact)
    : dialog_({18, 7, 62, 16}, "", hcPeriod) {
  // Both wordings fill four lines of the same box. The first says that a value left unedited gives
  // way to each contact's own, which is what OwnDeltaT carries out of PeriodDialog::Run.
  if (ownPerContact) {
    dialog_.AddStaticText({3, 1, 28, 5}, Centred("Уточните разность") + "\n" +
                                             Centred("ET-UT на середину " + astro::IntToText(middleYear, 4) + " г.") +
                                             "\n" + Centred("(с); без правки у каждого") + "\n" +
                                             Centred("контакта своя на момент"));
  } else {
    dialog_.AddStaticText({3, 1, 28, 5}, Centred("Уточните разность") + "\n" + Centred("Эфемеридного и Всемирного") +
                                             "\n" + Centred("времени на " + astro::IntToText(middleYear, 5) + " год") +
                                             "\n" + Centred("(в секундах)"));
  }
  dialog_.AddStaticText({10, 5, 20, 6}, Centred("Year :"));
  dialog_.AddButton({32, 2, 42, 4}, "Ok", cmOK, true);
  dialog_.AddButton({32, 5, 42, 7}, "Cancel", cmCancel, false);
  line_ = dialog_.AddInputLine({10, 6, 20, 7}, 128);
  line_.SetText(text);
  dialog_.Focus(line_);
  dialog_.OnValid([this](Command) { return AcceptedOrShown(DeltaTRefusal(line_.Text())); });
}

std::optional<std::string> DeltaTDialog::Run() {
  if (dialog_.Execute() == cmCancel) return std::nullopt;
  return line_.Text();
}

std::optional<Real> AskDeltaT(std::int16_t middleYear, Real estimate, bool ownPerContact, bool& changed) {
  const std::string proposed = astro::RealToText(estimate, 5, 1);
  std::string text = proposed;
  // Repeats until the text converts or the user cancels. The text typed last goes into the next
  // dialog, so it can be corrected instead of typed again.
  for (;;) {
    const std::optional<std::string> typed = DeltaTDialog(middleYear, text, ownPerContact).Run();
    if (!typed) return std::nullopt;
    text = *typed;
    if (const std::optional<Real> v = AcceptDeltaT(text)) {
      // Compared with the proposal read back from its text, not with the estimate, because the
      // text is rounded. An estimate of 69.184 is proposed as 69.2; left alone it must count as
      // unchanged, though 69.2 differs from 69.184. changed is set only when a value is returned.
      changed = *v != AcceptDeltaT(proposed).value_or(estimate);
      return v;
    }
  }
}

// ---------------------------------------------------------------- period

PeriodDialog::PeriodDialog(int year)
    : days_{DayNumberOf(1, 1, year), DayNumberOf(31, 12, year)},
      texts_{astro::IntToText(year, 4), "1", "1", astro::IntToText(year, 4), "12", "31"},
      dialog_({18, 4, 62, 15}, "Укажите интервал расчета", hcPeriod) {
  // Two rows of year, month and day: the first and the last date.
  const char* const rows[] = {"Время начала расчета", "Время конца расчета"};
  for (std::size_t row = 0; row < 2; ++row) {
    const int y = 3 + 3 * static_cast<int>(row);
    // Points at this row's three fields within dates_: 0 to 2 for the first date, at y = 3, and 3
    // to 5 for the last, at y = 6. texts_ keeps the same order of year, month, day.
    InputLine* const date = &dates_[3 * row];
    dialog_.AddStaticText({12, y - 1, 35, y}, rows[row]);
    date[0] = dialog_.AddInputLine({6, y, 12, y + 1}, 128);
    dialog_.AddLabel({1, y, 5, y + 1}, "Год", date[0]);
    date[1] = dialog_.AddInputLine({22, y, 27, y + 1}, 128);
    dialog_.AddLabel({14, y, 20, y + 1}, "Месяц", date[1]);
    date[2] = dialog_.AddInputLine({36, y, 42, y + 1}, 128);
    dialog_.AddLabel({29, y, 34, y + 1}, "День", date[2]);
  }
  dialog_.AddButton({2, 8, 12, 10}, "Ok", cmOK, true);
  dialog_.AddButton({15, 8, 27, 10}, "~C~alendar", cmYes, false);
  dialog_.AddButton({30, 8, 40, 10}, "Cancel", cmCancel, false);
  for (std::size_t i = 0; i < dates_.size(); ++i) dates_[i].SetText(texts_[i]);
  dialog_.Focus(dates_[0]);
  // Ok with a date field that is no whole number names the field; the
  // Calendar button does not read the fields.
  dialog_.OnValid([this](Command c) {
    if (c != cmOK) return true;
    std::array<std::string, 6> typed;
    for (std::size_t i = 0; i < dates_.size(); ++i) typed[i] = dates_[i].Text();
    return AcceptedOrShown(PeriodTextsRefusal(typed));
  });
}

std::optional<PeriodChoice> PeriodDialog::Run() {
  TypedPeriod typed;
  const Command c = dialog_.Execute();
  if (c == cmOK) {
    for (std::size_t i = 0; i < dates_.size(); ++i) texts_[i] = dates_[i].Text();
    typed = PeriodFromTexts(texts_);
  } else if (c == cmYes) {
    // The calendars open on days_, the first and last day of the constructor's year, and not on
    // dates typed into the fields. Cancelling them ends the whole question; the period dialog does
    // not come back.
    const std::optional<PickedDays> picked = CalendarsDialog(hcCalendars, days_).Run();
    if (!picked) return std::nullopt;
    typed = predict::PeriodFromDays(picked->Start, picked->End);
  } else return std::nullopt;

  // The years as typed, and those of the dates they make: a month or a day
  // past its range rolls over, and may carry the period out of the years
  // that can be computed.
  int firstYear, lastYear;
  predict::PeriodDateYears(typed.Range, firstYear, lastYear);
  // Takes the worse of the two verdicts, so one message at most is shown. This holds only while
  // the YearCheck enumerators are declared in order of severity, with OutOfRange the highest.
  switch (std::max(predict::CheckPeriodYears(typed.StartYear, typed.EndYear),
                   predict::CheckPeriodYears(firstYear, lastYear))) {
    case predict::YearCheck::OutOfRange:
      MessageBox(MessageKind::Error,
                 {Centred("Внимание ! Расчеты могут быть"), Centred("проведены на интервале 2000 ± 250 лет")},
                 MessageButtons::Ok);
      return std::nullopt;
    case predict::YearCheck::NotGuaranteed:
      MessageBox(MessageKind::Warning, {Centred("Внимание ! Точность расчетов"), Centred("НЕ ГАРАНТИРУЕТСЯ !")},
                 MessageButtons::Ok);
      break;
    case predict::YearCheck::Ok: break;
  }
  PeriodChoice choice{typed.Range, 0};
  bool known = false;
  std::int16_t middleYear = 0;
  // Fills known and middleYear as well. When known stays false, the value returned here is only
  // the estimate that AskDeltaT proposes for the middle year.
  choice.DeltaT = predict::MethodDeltaT(typed.Range, accuracy_, known, middleYear);
  // The reference method takes the measured value of each contact's moment
  // unless another value is typed for the whole period.
  const bool reference = predict::RunMethodOf(accuracy_).DeltaTOfEachContact();
  choice.OwnDeltaT = reference;
  if (!known) {
    bool changed = false;
    const std::optional<Real> asked = AskDeltaT(middleYear, choice.DeltaT, reference, changed);
    if (!asked) return std::nullopt;
    choice.DeltaT = *asked;
    // Typing another value turns the contacts' own values off, and that one value then holds for
    // the whole period. For other methods the flag is false either way.
    choice.OwnDeltaT = reference && !changed;
  }
  // Tested last, so a period that did not convert is dropped only after the year messages and the
  // ET - UT question have been shown.
  if (!typed.Converted) return std::nullopt;
  return choice;
}

}  // namespace app
