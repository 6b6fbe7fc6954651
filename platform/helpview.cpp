/*
 * Turns one help topic into screen lines, finds where its references fall on them, and moves a
 * window of height_ lines over the result. Show picks the topic; Lines lays it out, limits the
 * scroll position and remembers the height. Highlights, Key and Click work from that state, so
 * Lines has to run first after a Show or a change of size. A followed reference goes to the owner
 * through onFollow_; the view does not change the topic by itself.
 */
#include "platform/helpview.h"

#include <algorithm>

#include "platform/textcodec.h"

namespace platform {

HelpView::HelpView(const HelpFile& file, std::function<void(std::uint16_t)> onFollow)
    : file_(file), onFollow_(std::move(onFollow)) {}

void HelpView::Show(std::uint16_t context) {
  context_ = context;
  topic_ = file_.Topic(context);
  // Forces the next Layout to rebuild lines_ and placed_ even if the view has kept its size.
  width_ = -1;
  top_ = 0;
  selected_ = topic_.Refs.empty() ? -1 : 0;
}

void HelpView::Layout(int width) {
  if (width == width_) return;
  width_ = std::max(1, width);
  lines_.clear();
  placed_.assign(topic_.Refs.size(), Placed{});
  // Each character's place on the screen, by its number through the text
  // of all paragraphs (from 1, as the references count).
  std::vector<std::pair<int, int>> where{{0, 0}};
  std::string line;  // code page 866
  int column = 0;
  const auto endLine = [&] {
    lines_.push_back(Cp866ToUtf8(line));
    line.clear();
    column = 0;
  };
  for (const HelpParagraph& p : topic_.Paragraphs) {
    const std::string& t = p.Text;
    // A reflowed paragraph keeps one blank column at the left on each of
    // its lines, as the titles (lines that start with a blank) have.
    const int margin = p.Wrap && width_ > 1 ? 1 : 0;
    // At least 1, since the margin is taken only when width_ is above 1; each pass below can
    // therefore move forward.
    const int room = width_ - margin;
    std::size_t i = 0;
    while (i < t.size()) {
      // One screen line from i: up to the next CR, or for a wrapping
      // paragraph as far as fits, broken after a blank or line feed.
      std::size_t end = t.find('\r', i);
      if (end == std::string::npos) end = t.size();
      if (margin && column == 0 && end > i) {
        line.append(static_cast<std::size_t>(margin), ' ');
        column = margin;
      }
      std::size_t stop = end, next = end;
      if (p.Wrap && end - i > static_cast<std::size_t>(room)) {
        const std::size_t limit = i + static_cast<std::size_t>(room);
        const std::size_t brk = t.find_last_of(" \n", limit);
        // With a width of 8, 7 characters fit beside the margin: in "red green blue" the last
        // blank up to position 7 is at 3, so "red " ends the line and "green" starts the next. A
        // blank before i belongs to an earlier line and would stop the loop from advancing; the
        // text is then cut at the limit.
        if (brk != std::string::npos && brk >= i) {
          // A blank just past the width ends the line and is not shown.
          stop = brk == limit ? limit : brk + 1;
          next = brk + 1;
        } else stop = next = limit;
      }
      // Each byte gets one entry in `where`, shown or not, so that line feeds and a dropped blank
      // do not shift the places of later references.
      for (std::size_t k = i; k < next; ++k) {
        where.emplace_back(static_cast<int>(lines_.size()), std::min(column, width_ - 1));
        if (k < stop && t[k] != '\n') {
          line += t[k];
          ++column;
        }
      }
      if (next == end && end < t.size()) {
        where.emplace_back(static_cast<int>(lines_.size()), column);  // the CR
        endLine();
        i = end + 1;
      } else if (next < end) {
        endLine();
        i = next;
      } else i = end;
    }
  }
  // Text without a closing CR leaves its line open for the next paragraph to continue; what is
  // still open at the end is closed here.
  if (!line.empty()) endLine();
  for (std::size_t r = 0; r < topic_.Refs.size(); ++r) {
    const HelpCrossRef& x = topic_.Refs[r];
    if (x.Offset >= 1 && static_cast<std::size_t>(x.Offset) < where.size())
      placed_[r] = {where[static_cast<std::size_t>(x.Offset)].first, where[static_cast<std::size_t>(x.Offset)].second,
                    x.Length};
  }
}

std::vector<std::string> HelpView::Lines(int width, int height) {
  Layout(width);
  height_ = std::max(1, height);
  // Comes after Layout, since a new width changes the number of lines: 20 lines in a height of 8
  // allow top_ up to 12.
  top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(lines_.size()) - height_));
  std::vector<std::string> out;
  for (int y = 0; y < height_ && top_ + y < static_cast<int>(lines_.size()); ++y)
    out.push_back(lines_[static_cast<std::size_t>(top_ + y)]);
  return out;
}

std::vector<ui::Highlight> HelpView::Highlights() const {
  std::vector<ui::Highlight> out;
  for (std::size_t r = 0; r < placed_.size(); ++r) {
    const Placed& p = placed_[r];
    if (p.Line >= top_ && p.Line < top_ + height_)
      out.push_back({p.Line - top_, p.Column, p.Length, static_cast<int>(r) == selected_});
  }
  return out;
}

void HelpView::ScrollToSelected() {
  if (selected_ < 0 || selected_ >= static_cast<int>(placed_.size())) return;
  const int line = placed_[static_cast<std::size_t>(selected_)].Line;
  if (line < top_) top_ = line;
  else if (line >= top_ + height_) top_ = line - height_ + 1;
}

bool HelpView::Key(ui::ViewKey key, char32_t) {
  const int n = static_cast<int>(topic_.Refs.size());
  switch (key) {
    case ui::ViewKey::Up: --top_; break;
    case ui::ViewKey::Down: ++top_; break;
    case ui::ViewKey::PgUp: top_ -= height_; break;
    case ui::ViewKey::PgDn: top_ += height_; break;
    case ui::ViewKey::Home:
    case ui::ViewKey::CtrlPgUp: top_ = 0; break;
    case ui::ViewKey::End:
    case ui::ViewKey::CtrlPgDn: top_ = static_cast<int>(lines_.size()); break;
    case ui::ViewKey::Tab:
      // The key counts as used even without references, so that the view control does not pass Tab
      // on.
      if (n == 0) return true;
      selected_ = (selected_ + 1) % n;
      ScrollToSelected();
      break;
    case ui::ViewKey::ShiftTab:
      if (n == 0) return true;
      // Adding n keeps the remainder from going negative: the first of 3 references leads to index
      // 2.
      selected_ = (selected_ - 1 + n) % n;
      ScrollToSelected();
      break;
    case ui::ViewKey::Enter:
      if (selected_ >= 0 && selected_ < n && onFollow_) onFollow_(topic_.Refs[static_cast<std::size_t>(selected_)].Ref);
      break;
    default: return false;
  }
  // The cases above move top_ without a check, End even to the line count; this brings it back to
  // the last full page or the top.
  top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(lines_.size()) - height_));
  return true;
}

void HelpView::Click(int x, int y, bool twice) {
  for (std::size_t r = 0; r < placed_.size(); ++r) {
    const Placed& p = placed_[r];
    // y counts from the first visible line, p.Line from the first line of the topic.
    if (p.Line == top_ + y && x >= p.Column && x < p.Column + p.Length) {
      selected_ = static_cast<int>(r);
      if (twice && onFollow_) onFollow_(topic_.Refs[r].Ref);
      return;
    }
  }
}

}  // namespace platform
