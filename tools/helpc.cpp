// The help compiler: turns a help source (UTF-8) into the binary help file
// the program reads (code page 866).
//
// Source:
//   .topic N           starts the topic of help context N
//   ; text             a comment line
//   a line of text     joined with its neighbours into a paragraph that the
//                      viewer reflows to its width
//    a line that starts with a blank is shown as it stands
//   an empty line      an empty line on the screen, between paragraphs
//   {text:N}           a cross reference to the topic of context N
//
// Usage: helpc SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/helpfile.h"
#include "platform/textcodec.h"

namespace {

struct Compiler {
  std::string source;
  std::map<std::uint16_t, platform::HelpTopic> topics;
  std::map<std::uint16_t, std::size_t> textLength;  // code page 866 bytes so far
  std::set<std::uint16_t> wanted;
  std::uint16_t current = 0;
  bool inTopic = false;
  std::string pending;  // the wrapping paragraph being gathered (UTF-8)
  int lineNo = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    std::cerr << source << ":" << lineNo << ": " << what << "\n";
    std::exit(1);
  }

  // Adds a paragraph, turning {text:N} into text and a reference.
  void Add(const std::string& utf8, bool wrap) {
    platform::HelpTopic& t = topics[current];
    std::string text;  // code page 866
    std::size_t i = 0;
    while (i < utf8.size()) {
      const std::size_t open = utf8.find('{', i);
      if (open == std::string::npos) {
        text += platform::Utf8ToCp866(utf8.substr(i));
        break;
      }
      text += platform::Utf8ToCp866(utf8.substr(i, open - i));
      const std::size_t close = utf8.find('}', open);
      const std::size_t colon = utf8.rfind(':', close);
      if (close == std::string::npos || colon == std::string::npos || colon < open) Fail("a reference needs {text:N}");
      const std::string shown = platform::Utf8ToCp866(utf8.substr(open + 1, colon - open - 1));
      const std::string number = utf8.substr(colon + 1, close - colon - 1);
      if (shown.empty() || shown.size() > 255 || number.empty() ||
          number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        Fail("bad reference {" + utf8.substr(open + 1, close - open - 1) + "}");
      const unsigned long ref = std::stoul(number);
      if (ref > 65535) Fail("context out of range: " + number);
      const std::size_t offset = textLength[current] + text.size() + 1;
      if (offset > 32767) Fail("topic too long");
      t.Refs.push_back({static_cast<std::uint16_t>(ref), static_cast<std::int16_t>(offset),
                        static_cast<std::uint8_t>(shown.size())});
      wanted.insert(static_cast<std::uint16_t>(ref));
      text += shown;
      i = close + 1;
    }
    text += '\r';
    if (text.size() > 32767) Fail("paragraph too long");
    textLength[current] += text.size();
    t.Paragraphs.push_back({wrap, text});
  }

  void Flush() {
    if (!pending.empty()) Add(pending, true);
    pending.clear();
  }

  void Line(const std::string& raw) {
    ++lineNo;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') return;
    if (line.rfind(".topic", 0) == 0) {
      Flush();
      std::istringstream in(line.substr(6));
      long n = -1;
      if (!(in >> n) || n < 0 || n > 65535) Fail("bad .topic line");
      current = static_cast<std::uint16_t>(n);
      if (topics.count(current)) Fail("topic " + std::to_string(n) + " given twice");
      topics[current];
      inTopic = true;
      return;
    }
    if (!inTopic) {
      if (line.find_first_not_of(' ') == std::string::npos) return;
      Fail("text before the first .topic");
    }
    if (line.empty()) {
      Flush();
      Add("", false);
    } else if (line[0] == ' ') {
      Flush();
      Add(line, false);
    } else pending += (pending.empty() ? "" : " ") + line;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: helpc SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "helpc: cannot read " << argv[1] << "\n";
    return 1;
  }
  Compiler c;
  c.source = argv[1];
  std::string line;
  while (std::getline(in, line)) c.Line(line);
  c.Flush();
  // Trailing empty lines of a topic are not worth showing.
  for (auto& [n, t] : c.topics)
    while (!t.Paragraphs.empty() && t.Paragraphs.back().Text == "\r" && !t.Paragraphs.back().Wrap)
      t.Paragraphs.pop_back();
  for (std::uint16_t ref : c.wanted)
    if (!c.topics.count(ref)) {
      std::cerr << c.source << ": a reference leads to topic " << ref << ", which is not there\n";
      return 1;
    }
  std::vector<std::pair<std::uint16_t, platform::HelpTopic>> list(c.topics.begin(), c.topics.end());
  const std::string reason = platform::WriteFileReplacing(argv[2], platform::WriteHelpFile(list));
  if (!reason.empty()) {
    std::cerr << "helpc: cannot write " << argv[2] << ": " << reason << "\n";
    return 1;
  }
  return 0;
}
