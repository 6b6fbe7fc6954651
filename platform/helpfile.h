// Help files in the classic text-mode framework's binary format (version 2.0
// written, 1.0 and 2.0 read): topics of paragraphs with cross references,
// found by help context through an index. Reading never trusts the file:
// every count, size, offset and position is checked against the bytes
// present, and what cannot be read is a missing topic.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HelpParagraph {
  bool Wrap = false;  // reflowed to the viewer's width
  std::string Text;   // code page 866; lines end with CR
};

struct HelpCrossRef {
  std::uint16_t Ref = 0;    // the help context it leads to
  std::int16_t Offset = 0;  // from 1, through the text of all paragraphs
  std::uint8_t Length = 0;
};

struct HelpTopic {
  std::vector<HelpParagraph> Paragraphs;
  std::vector<HelpCrossRef> Refs;
};

// The topic shown for a context without one.
HelpTopic MissingHelpTopic();

class HelpFile {
 public:
  // A file that is no help file, or an empty one, has no topics.
  explicit HelpFile(std::string bytes);
  HelpTopic Topic(std::uint16_t context) const;

 private:
  bool ReadTopic(std::int32_t position, HelpTopic& topic) const;
  std::string bytes_;
  bool version1_ = false;
  std::vector<std::uint16_t> contexts_;  // version 2.0: the contexts in use
  std::vector<std::int32_t> positions_;
};

// A help file of the topics given, in version 2.0 layout.
std::string WriteHelpFile(const std::vector<std::pair<std::uint16_t, HelpTopic>>& topics);

}  // namespace platform
