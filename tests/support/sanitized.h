// Whether the tests and the programs they run are built with
// AddressSanitizer, whose shadow memory takes more address space than any
// limit of address space or data a test may set leaves: such a test then
// runs without its limit.
#pragma once

namespace support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace support
