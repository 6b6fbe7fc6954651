// Code page 866 on disk, UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace platform {

// True when the bytes are valid UTF-8 (ASCII included): base/utf8.h.
using base::IsValidUtf8;
// Text of one line read from a file: kept as it is when it is valid UTF-8,
// otherwise decoded from code page 866.
std::string DecodeFileText(std::string_view bytes);
std::string Cp866ToUtf8(std::string_view bytes);
// UTF-8 to code page 866; a character the code page lacks becomes "?".
std::string Utf8ToCp866(std::string_view text);
// The same put at the end of `out`.
void AppendCp866(std::string& out, std::string_view text);

}  // namespace platform
