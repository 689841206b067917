// White space in the Unicode sense, for trimming user text and ini values.
#pragma once

#include <string_view>

namespace core {

// Code point of Unicode's White_Space property (ASCII blank, tab, LF, VT,
// FF, CR, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000).
bool is_unicode_space(char32_t c);

// The text without white space at both ends. The bytes are UTF-8; a broken
// sequence counts as a non-space character.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace core
