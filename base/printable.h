// Names and messages made safe to print. A name read from a file or typed on
// the command line may hold control characters: ESC and the C1 controls
// start terminal sequences (colours, titles, cursor moves, even answers the
// terminal types back), a line end breaks a table's layout, a NUL cuts a C
// string short. Every place that prints outside text to a terminal, a
// table or a window either refuses such text (HasControlCharacter) or
// prints its escaped form (EscapeControls), so that none reaches the screen
// raw. Header only, beside utf8.h, for both programs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace base {

// A C0 control (U+0000 to U+001F), DEL or a C1 control (U+0080 to U+009F).
inline bool IsControlCharacter(char32_t code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

// True when `text` holds a control character, or a byte that starts no
// well-formed UTF-8 sequence (which a terminal may take for a C1 control).
inline bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = DecodeUtf8(text, i);
    if (!s.Ok || IsControlCharacter(s.Code)) return true;
    i += s.Length;
  }
  return false;
}

// `text` with each control character written as an escape a person can
// read: \x1B for a C0 control, DEL or a byte that starts no UTF-8 sequence,
// \u009B for a C1 control. Everything else is kept as it stands.
inline std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = DecodeUtf8(text, i);
    char escape[8];
    if (!s.Ok || s.Code < 0x20 || s.Code == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
      out += escape;
      i += 1;
      continue;
    }
    if (IsControlCharacter(s.Code)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(s.Code));
      out += escape;
    } else {
      out.append(text.substr(i, s.Length));
    }
    i += s.Length;
  }
  return out;
}

// `text` with each control character (and each byte that starts no UTF-8
// sequence) replaced by one '?': for text laid out in fixed columns, where
// an escape would move what follows.
inline std::string ReplaceControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = DecodeUtf8(text, i);
    const std::size_t length = s.Ok ? s.Length : 1;
    if (!s.Ok || IsControlCharacter(s.Code)) out += '?';
    else out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace base
