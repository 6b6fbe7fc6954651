// The help file reader and the viewer's layout on any bytes: every topic
// asked for is read or missing, and the references land on laid-out lines.
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "platform/helpfile.h"
#include "platform/helpview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::HelpFile file(std::string(reinterpret_cast<const char*>(data), size));
  platform::HelpView view(file, [](std::uint16_t) {});
  const int width = size ? 1 + data[0] % 90 : 40;
  for (const std::uint16_t context : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{22},
                                      std::uint16_t{99}, std::uint16_t{100}, std::uint16_t{65535}}) {
    view.Show(context);
    const platform::HelpTopic& t = view.Topic();
    std::size_t text = 0;
    for (const auto& p : t.Paragraphs) text += p.Text.size();
    for (const auto& r : t.Refs) CHECK(r.Offset >= 1 && static_cast<std::size_t>(r.Offset) + r.Length <= text + 1);
    view.Layout(width);
    const auto& lines = view.LaidOutLines();
    for (const auto& p : view.PlacedRefs()) CHECK(p.Line >= 0 && p.Line <= static_cast<int>(lines.size()));
    view.Lines(width, 10);
    view.Key(platform::ui::ViewKey::Tab, 0);
    view.Key(platform::ui::ViewKey::End, 0);
    view.Highlights();
  }
  return 0;
}
