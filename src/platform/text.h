// UTF-8 inside, UTF-16 only at Win32 calls. Pure C++ so it builds natively too.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Invalid input is replaced with U+FFFD rather than dropped.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace platform
