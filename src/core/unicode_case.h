// Lower case by Unicode's own mapping, the same on every machine: no locale,
// no code page, not only A to Z.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The lower-case form of one code point where that form is one code point
// (U+0130 has a longer one, see to_lower_unicode); others map to themselves.
char32_t lower_code_point(char32_t c);

// The text in lower case. The bytes are UTF-8; a broken sequence is kept as
// it is. Σ always becomes σ: the final-sigma rule looks at the words around
// it, which setting values are not.
std::string to_lower_unicode(std::string_view utf8);

}  // namespace core
