// A UTF-8 text as its characters, for tests that look at screen cells; a
// byte that starts no sequence stands as U+FFFD.
#pragma once

#include <string>

#include "base/utf8.h"

inline std::u32string Utf8Chars(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Sequence s = base::DecodeUtf8(text, i);
    out += s.Ok ? s.Code : U'\uFFFD';
    i += s.Length;
  }
  return out;
}
