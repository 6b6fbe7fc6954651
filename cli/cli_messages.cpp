#include "cli/cli_messages.h"

#include <libintl.h>

#include <clocale>
#include <vector>

namespace app {

namespace {

constexpr const char* kDomain = "tarvin-predict";

}  // namespace

void InitCliMessages(const std::filesystem::path& programFolder) {
  // LC_MESSAGES alone: LC_NUMERIC stays C's (a decimal comma of ru_RU must
  // not reach the numbers of the table, the csv or the options), and so
  // does LC_CTYPE, the catalogue's texts coming as UTF-8 by their codeset.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) return;
  ::bindtextdomain(kDomain, (programFolder / "locale").c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) { return ::dgettext(kDomain, english); }

std::string Fill(const char* format, std::initializer_list<std::string> args) {
  const std::vector<std::string> given(args);
  std::string out;
  std::size_t next = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    std::size_t number = 0;
    while (*q >= '0' && *q <= '9') number = number * 10 + static_cast<std::size_t>(*q++ - '0');
    std::size_t index;
    if (number > 0 && q[0] == '$' && q[1] == 's') {
      index = number - 1;
      p = q + 1;
    } else if (q == p + 1 && *q == 's') {
      index = next++;
      p = q;
    } else {
      out += '%';
      continue;
    }
    if (index < given.size()) out += given[index];
  }
  return out;
}

}  // namespace app
