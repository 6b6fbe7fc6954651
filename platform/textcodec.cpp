/*
 * Converts between the two encodings with one table: Cp866ToUtf8 indexes it by byte, AppendCp866
 * searches it by character. Codes below 0x80 are the same on both sides and bypass it. Utf8ToCp866
 * is AppendCp866 on a new string.
 */
#include "platform/textcodec.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"

namespace platform {

namespace {

// Unicode of the bytes 0x80..0xFF of code page 866.
constexpr std::array<char16_t, 128> kCp866 = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00A0',
};

}  // namespace

std::string Cp866ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // A plain char may be signed, and a byte from 0x80 up would then give a negative index.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else base::AppendUtf8(out, kCp866[c - 0x80]);
  }
  return out;
}

std::string DecodeFileText(std::string_view bytes) {
  // The choice is made for the whole text at once; pure ASCII comes out the same either way.
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp866ToUtf8(bytes);
}

std::string Utf8ToCp866(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendCp866(out, text);
  return out;
}

void AppendCp866(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Sequence s = base::DecodeUtf8(text, i);
    i += s.Length;
    // Stays for a broken sequence as well as for a character the table lacks, so each decoded
    // sequence yields exactly one byte.
    char byte = '?';
    if (s.Ok && s.Code < 0x80) {
      byte = static_cast<char>(s.Code);
    } else if (s.Ok) {
      for (std::size_t k = 0; k < kCp866.size(); ++k) {
        if (kCp866[k] == s.Code) {
          // The small Cyrillic 'р' is at place 96 of the table and so becomes byte 0xE0.
          byte = static_cast<char>(0x80 + k);
          break;
        }
      }
    }
    out += byte;
  }
}

}  // namespace platform
