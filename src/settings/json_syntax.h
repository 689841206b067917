// Where a JSON text first breaks the rules, and what the rules wanted
// there, in the user's words. Never quotes the text itself: the file may hold
// passwords.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

struct JsonSyntaxError {
    std::size_t line = 1;    // from 1; LF, CR LF and a lone CR end a line
    std::size_t column = 1;  // from 1, in characters
    std::string expected;    // what should have stood there
};

// Line and column of a byte offset of the UTF-8 text, counted as above.
JsonSyntaxError position_of(std::string_view text, std::size_t offset);

// The first fault of the UTF-8 text as one JSON value (RFC 8259: no comments,
// no trailing commas, only blank, tab, CR and LF around it), or nullopt for a
// well-formed text. Numbers of any size are well-formed here.
std::optional<JsonSyntaxError> json_syntax_error(std::string_view text);

}  // namespace settings
