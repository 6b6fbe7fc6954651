// The help viewer: one topic laid out to the view's width (wrapping
// paragraphs reflowed, the others line by line), its cross references
// highlighted, Tab and Shift-Tab to select one, Enter or a double click to
// follow it, the arrow and page keys to scroll.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/helpfile.h"
#include "platform/ui.h"

namespace platform {

class HelpView : public ui::View {
 public:
  // onFollow gets the context of a reference the user follows.
  HelpView(const HelpFile& file, std::function<void(std::uint16_t)> onFollow);

  // Shows the topic of a context from its top, the first reference selected.
  void Show(std::uint16_t context);
  const HelpTopic& Topic() const { return topic_; }

  std::vector<std::string> Lines(int width, int height) override;
  std::vector<ui::Highlight> Highlights() const override;
  bool Key(ui::ViewKey key, char32_t ch) override;
  void Click(int x, int y, bool twice) override;

  // The layout for a width: the text of each line, and where each
  // reference lands (line, column).
  struct Placed {
    int Line = 0, Column = 0, Length = 0;
  };
  void Layout(int width);
  const std::vector<std::string>& LaidOutLines() const { return lines_; }
  const std::vector<Placed>& PlacedRefs() const { return placed_; }

 private:
  void ScrollToSelected();
  const HelpFile& file_;
  std::function<void(std::uint16_t)> onFollow_;
  std::uint16_t context_ = 0;
  HelpTopic topic_;
  int width_ = -1, height_ = 1;
  std::vector<std::string> lines_;  // UTF-8
  std::vector<Placed> placed_;
  int top_ = 0;
  int selected_ = -1;
};

}  // namespace platform
