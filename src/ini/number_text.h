// When a text is a number, and how numbers are written as text. Shared by the
// ini reader, the ini writer and the setting rows, so all agree.
//
// Only ASCII digits count; digit groups with underscores, full-width digits
// and the words inf / nan are not numbers (they stay text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ini {

// A whole number of any size, kept as its digits: an optional "-" (never for
// zero), then decimal digits without leading zeros.
struct WholeNumber {
    std::string digits;
    bool operator==(const WholeNumber&) const = default;
};

// Ignoring Unicode white space at both ends: optional sign, digits with at
// most one point and at least one digit, optional exponent (e/E, optional
// sign, digits). The nearest double; beyond the range of doubles an infinity
// of the sign, below the smallest denormal a zero of the sign.
std::optional<double> reads_as_number(std::string_view text);

// Ignoring Unicode white space at both ends: optional sign and one or more
// digits. "+7", " 7 " and "007" give "7"; "-0" gives "0".
std::optional<WholeNumber> reads_as_whole_number(std::string_view text);

// How a setting row shows a number: whole values in full digits (1e20 gives
// twenty zeros, -0.0 gives 0), others in the shortest round-trip digits,
// positional from 0.0001 up and in exponent form below (1.5e-05).
// Infinities give "inf" / "-inf", not-a-number "nan".
std::string short_form(double v);

// How the ini writer writes a value: the shortest round-trip digits, plain
// notation with at least one digit after the point for decimal exponents
// -4..15 (1.0, 300.0, 0.0001), otherwise exponent notation with sign and at
// least two digits (1e-05, 1.5e+16); -0.0, inf, -inf; not-a-number "nan".
std::string value_text(double v);
std::string value_text(const WholeNumber& v);

}  // namespace ini
