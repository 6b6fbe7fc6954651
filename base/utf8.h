// UTF-8, the text of the program inside: the length of one sequence, the
// character it encodes, characters counted and cut, a character appended.
// Header only, with nothing below it but the standard library, so that both
// astro/ and platform/ may use it.
//
// A byte that starts no well-formed sequence (a lone continuation byte, a
// lead byte C0, C1 or F5..FF, a sequence cut short) counts as one character
// of its own; callers that must refuse such text ask IsValidUtf8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// One sequence: the character and its length in bytes; Length 1 and Ok false
// for a byte that starts no sequence. The lead byte and the continuation
// bytes are checked, not the shortest form (see IsValidUtf8).
struct Utf8Sequence {
  char32_t Code = 0;
  std::size_t Length = 1;
  bool Ok = false;
};

inline Utf8Sequence DecodeUtf8(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t n = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    code = lead & 0x07;
  }
  if (n == 0 || i + n > text.size()) return {};
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return {};
    code = (code << 6) | (c & 0x3F);
  }
  return {code, n, true};
}

// True when every sequence is well formed and in its shortest form, and no
// character is a surrogate or lies past U+10FFFF (ASCII included).
inline bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = DecodeUtf8(text, i);
    if (!s.Ok) return false;
    if ((s.Length == 3 && s.Code < 0x800) || (s.Length == 4 && s.Code < 0x10000) || s.Code > 0x10FFFF ||
        (s.Code >= 0xD800 && s.Code <= 0xDFFF)) {
      return false;
    }
    i += s.Length;
  }
  return true;
}

// Characters of a text.
inline std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += DecodeUtf8(text, i).Length) ++count;
  return count;
}

// The first `count` characters of a text.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (; count > 0 && i < text.size(); --count) i += DecodeUtf8(text, i).Length;
  return text.substr(0, i);
}

// Appends the sequence of one character.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace base
