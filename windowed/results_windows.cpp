/*
 * Keeps the open results windows and routes saving, details and drawings to the right one. Open
 * wraps the lines in a viewer that charges them to the memory budget, then ties the shown window
 * to its record through callbacks. A closed window is first just marked Gone and stays in windows_
 * until Sweep destroys it, so the loops that save skip marked records. File name and write mode
 * are read from the shared settings at the moment of use, and a name chosen for one save is
 * written back there.
 */
#include "windowed/results_windows.h"

#include "common/moon_views.h"
#include "windowed/app_tables.h"
#include "windowed/details.h"
#include "windowed/option_dialogs.h"

namespace app {

using namespace platform::ui;

ResultWindows::ResultWindows(TSettings& settings, platform::HeapBudget& memory, FailureReport reportFailure)
    : settings_(settings), memory_(memory), reportFailure_(std::move(reportFailure)) {}

std::optional<std::vector<std::string>> ResultWindows::Open(const std::string& title, std::vector<std::string> lines,
                                                            std::vector<predict::TEventRec> events,
                                                            std::optional<EventMapRun> map) {
  // The record lives on the heap, so the self pointer taken below stays valid when windows_ grows
  // and moves its elements.
  auto w = std::make_unique<Window>(std::move(lines), &memory_);
  // The viewer has charged the lines by now, so the test sees the budget with them in it.
  // TakeLines releases the charge again, and the refused window has not used up a number.
  if (!w->Viewer.Valid()) return w->Viewer.TakeLines();
  Window* self = w.get();
  w->Title = title;
  w->Events = std::make_shared<const std::vector<predict::TEventRec>>(std::move(events));
  w->Map = std::move(map);
  TextWindow::Handlers h;
  // Copied before nextNumber_ advances below, so the details window opened later carries the
  // number of its results window.
  const int number = nextNumber_;
  h.OnChoose = [this, self, number](int line, bool clicked) { ShowDetails(*self, number, line, clicked); };
  // The write mode is looked up on closing, not on opening: with mode 0 set by then, no question
  // is asked.
  h.OnClose = [this, self] {
    if (self->Viewer.Saved() || settings_.ResultsWriteMode == 0) return;
    const Command answer = MessageBox(
        MessageKind::Warning, {Centred("Data in the Window"), Centred(self->Title), Centred(" not Sawed!  Save it ?")},
        MessageButtons::YesNo, hcCloseUnsaved);
    if (answer == cmYes) Save(*self);
  };
  // Destroying the record here would destroy the window, and this very callback, while it is still
  // running. It is marked instead and left to Sweep.
  h.OnGone = [self] { self->Gone = true; };
  w->Shown = std::make_unique<TextWindow>(title, nextNumber_++, w->Viewer.Lines(), hcResults, std::move(h));
  windows_.push_back(std::move(w));
  return std::nullopt;
}

void ResultWindows::OfferToFile(const std::vector<std::string>& lines) {
  const Command answer = MessageBox(MessageKind::Warning,
                                    {Centred("Не хватит памяти для"), Centred("размещения результатов в окне."),
                                     Centred("Сохранить ли результаты в файле?")},
                                    MessageButtons::YesNo, hcTableTooLarge);
  if (answer != cmYes) return;
  if (const std::optional<std::string> chosen = AskResultsFileName(settings_.ResultsFileName))
    settings_.ResultsFileName = *chosen;
  // Appended, or created, whatever the write mode, as a table that went
  // to the file for want of memory.
  const std::string reason = WriteResults(settings_.ResultsFileName, lines, 1);
  if (!reason.empty() && reportFailure_) reportFailure_(settings_.ResultsFileName, reason);
}

void ResultWindows::SaveActive() {
  for (auto& w : windows_)
    if (!w->Gone && w->Shown->IsActive()) Save(*w);
}

void ResultWindows::SaveAll() {
  for (auto& w : windows_)
    if (!w->Gone && !w->Viewer.Saved()) Save(*w);
}

void ResultWindows::ShowDetails(Window& w, int number, int line, bool clicked) {
  // No index with Enter, or with a table without events, still goes on to Show, which is then
  // given an empty index.
  const std::optional<std::size_t> index = ChosenEvent(line, clicked, w.Events->size());
  // A click beside the events of a table that has some opens nothing.
  if (!index && clicked && !w.Events->empty()) return;
  // Made on first use and reused afterwards, so a results window has at most one details window.
  // The events are shared with it, not copied.
  if (!w.Details) w.Details = std::make_unique<DetailsWindow>(number, w.Events);
  w.Details->Show(index);
}

void ResultWindows::StepDetails(int step) {
  for (auto& w : windows_)
    if (w->Details && w->Details->IsActive()) w->Details->Step(step);
}

void ResultWindows::DrawDetailsEvent(const DetailsDrawing& drawing) {
  for (auto& w : windows_) {
    if (!w->Details || !w->Details->IsActive()) continue;
    const predict::TEventRec* event = w->Details->Event();
    // Without a chosen event, or in a window opened without run data, the command does nothing and
    // shows no box. The writers called below rely on this test when they dereference w.Map.
    if (!event || !w->Map) return;
    const std::string path = drawing.PathOf(settings_.ResultsFileName, *event);
    // An empty text means written; otherwise it is the reason, shown in the error box as it came.
    const std::string failure = drawing.Write(*w, *event, path);
    if (failure.empty())
      MessageBox(MessageKind::Information, {Centred(drawing.Written), Centred(path)}, MessageButtons::Ok);
    else MessageBox(MessageKind::Error, {Centred(drawing.NotWritten), failure}, MessageButtons::Ok);
    return;
  }
}

void ResultWindows::MapDetails() {
  DrawDetailsEvent({EventMapPath,
                    [](const Window& w, const predict::TEventRec& event, const std::string& path) {
                      return WriteEventMap(*w.Map, event, path);
                    },
                    "Карта явления записана в файл", "Карта явления не записана:"});
}

void ResultWindows::MoonViewDetails() {
  DrawDetailsEvent({MoonViewPath,
                    [](const Window& w, const predict::TEventRec& event, const std::string& path) {
                      return WriteEventMoonView(*w.Map, *w.Events, event, path);
                    },
                    "Вид Луны записан в файл", "Вид Луны не записан:"});
}

void ResultWindows::Sweep() {
  // Erasing a record frees its lines, their memory charge and its details window. Pointers held by
  // the window's callbacks end here too, so this must not run from inside one of them.
  std::erase_if(windows_, [](const std::unique_ptr<Window>& w) { return w->Gone || !w->Shown->IsOpen(); });
}

void ResultWindows::Save(Window& w) {
  TResultViewer::SaveRequest r;
  // A pointer to the setting itself: when the name holds a wildcard, the name chosen replaces it
  // for later saves of the other windows as well.
  r.FileName = &settings_.ResultsFileName;
  r.WriteMode = settings_.ResultsWriteMode;
  // A cancelled question becomes an empty name, which SaveResults takes as a reason to leave the
  // lines unsaved.
  r.AskName = [](const std::string& wildcard) { return AskResultsFileName(wildcard).value_or(std::string()); };
  r.ReportFailure = reportFailure_;
  w.Viewer.SaveResults(r);
}

}  // namespace app
