// UTF-8 inside, UTF-16 only at Win32 calls. Pure C++ so it builds natively too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One code point from the bytes at pos. A broken sequence gives ok == false,
// U+FFFD and the length of its longest valid beginning (at least 1).
struct Utf8CodePoint {
    char32_t code;
    std::size_t length;
    bool ok;
};
Utf8CodePoint decode_utf8(std::string_view bytes, std::size_t pos);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t c);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Invalid input is replaced with U+FFFD rather than dropped.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// A whole number in decimal digits, whatever the locale.
std::string decimal(long long n);

}  // namespace platform
