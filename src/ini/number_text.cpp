/*
 * Turns text into numbers and numbers into text, keeping no state between calls. A double is read
 * in three steps: the text is split and checked, respelled in a form from_chars accepts, then
 * converted, with the split parts used again if the result is out of range. Whole numbers stay
 * digit strings and never pass through a double, so their length costs no precision. Both writers
 * for doubles deal with infinities and not-a-number first, because the steps after that count on a
 * finite value.
 */
#include "ini/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/unicode_space.h"

namespace ini {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns i itself when no digit stands there, which callers see as an empty run.
std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// The parts of a decimal number, checked against the grammar; from_chars
// alone would also take "inf", "nan" and hex forms, and rejects "+".
struct DecimalParts {
    bool negative = false;
    std::string_view int_digits;
    std::string_view frac_digits;
    bool has_exponent = false;
    bool exponent_negative = false;
    std::string_view exponent_digits;
};

std::optional<DecimalParts> split_decimal(std::string_view s) {
    DecimalParts d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        d.negative = s[i] == '-';
        ++i;
    }
    std::size_t j = skip_digits(s, i);
    d.int_digits = s.substr(i, j - i);
    i = j;
    if (i < s.size() && s[i] == '.') {
        ++i;
        j = skip_digits(s, i);
        d.frac_digits = s.substr(i, j - i);
        i = j;
    }
    // One side of the point may be empty: "5." and ".5" pass, "." and "e5" do not.
    if (d.int_digits.empty() && d.frac_digits.empty()) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        d.has_exponent = true;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            d.exponent_negative = s[i] == '-';
            ++i;
        }
        j = skip_digits(s, i);
        d.exponent_digits = s.substr(i, j - i);
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (d.exponent_digits.empty()) return std::nullopt;
        i = j;
    }
    // Anything left over refuses the whole text: "12px", "1.2.3", or "0x10", which stops at the
    // "x".
    if (i != s.size()) return std::nullopt;
    return d;
}

// Decimal exponent of the first significant digit, saturated far beyond the
// range of doubles; only its sign matters once from_chars reports the value
// out of range.
std::int64_t magnitude(const DecimalParts& d) {
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    std::int64_t e = 0;
    for (char c : d.exponent_digits) {
        e = e * 10 + (c - '0');
        // Since e is at most the cap before each step, the multiplication by ten cannot overflow,
        // however many digits follow.
        if (e > cap) {
            e = cap;
            break;
        }
    }
    if (d.exponent_negative) e = -e;
    const std::size_t lead = d.int_digits.find_first_not_of('0');
    if (lead != std::string_view::npos) {
        const auto n = static_cast<std::int64_t>(d.int_digits.size() - lead);
        // "123e5" has three digits from the first non-zero one, so 5 + 3 - 1 = 7.
        return e + (n > cap ? cap : n) - 1;
    }
    const std::size_t first = d.frac_digits.find_first_not_of('0');
    const auto zeros = static_cast<std::int64_t>(first == std::string_view::npos ? 0 : first);
    // "0.001" has two zeros after the point, so 0 - 2 - 1 = -3.
    return e - (zeros > cap ? cap : zeros) - 1;
}

// Digits and decimal exponent of the shortest round-trip form of a finite v.
struct Shortest {
    bool negative = false;
    std::string digits;  // no point, at least one digit
    int exponent = 0;    // of the first digit
};

// Needs a finite v: the text for an infinity or not-a-number has no "e" to split at.
Shortest shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    Shortest out;
    std::size_t i = 0;
    if (s[i] == '-') {
        out.negative = true;
        ++i;
    }
    const std::size_t e = s.find('e');
    for (; i < e; ++i)
        if (s[i] != '.') out.digits += s[i];
    int x = 0;
    const char* first = s.data() + e + 1;
    // from_chars takes no "+", which to_chars writes before exponents from zero up.
    if (*first == '+') ++first;
    std::from_chars(first, s.data() + s.size(), x);
    out.exponent = x;
    return out;
}

std::string non_finite_text(double v) {
    // Tested first because not-a-number is not below zero and would come out as "inf".
    if (std::isnan(v)) return "nan";
    return v < 0 ? "-inf" : "inf";
}

std::string to_text(double v, std::chars_format fmt) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
    return std::string(buf, r.ptr);
}

}  // namespace

std::optional<double> reads_as_number(std::string_view text) {
    const std::string_view s = core::trim_unicode_space(text);
    const auto parts = split_decimal(s);
    if (!parts) return std::nullopt;

    // from_chars wants no "+" and digits on both sides of a point.
    std::string normal;
    normal.reserve(s.size() + 2);
    if (parts->negative) normal += '-';
    // " +.5E+03 " is respelled "0.5e03" and gives 500; "5." loses its point.
    if (parts->int_digits.empty()) normal += '0';
    normal += parts->int_digits;
    if (!parts->frac_digits.empty()) {
        normal += '.';
        normal += parts->frac_digits;
    }
    if (parts->has_exponent) {
        normal += 'e';
        if (parts->exponent_negative) normal += '-';
        normal += parts->exponent_digits;
    }

    double value = 0;
    const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), value,
                                   std::chars_format::general);
    // Too large and too small share this error code, so the magnitude decides: "1e400" gives 400
    // and an infinity, "0.001e-400" gives -403 and zero.
    if (r.ec == std::errc::result_out_of_range) {
        value = magnitude(*parts) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (parts->negative) value = -value;
    } else if (r.ec != std::errc() || r.ptr != normal.data() + normal.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<WholeNumber> reads_as_whole_number(std::string_view text) {
    std::string_view s = core::trim_unicode_space(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || skip_digits(s, 0) != s.size()) return std::nullopt;
    const std::size_t lead = s.find_first_not_of('0');
    // Returns before the sign is used, so "-0" and "000" both give "0" and equal values have equal
    // digits.
    if (lead == std::string_view::npos) return WholeNumber{"0"};
    WholeNumber w;
    w.digits.reserve(s.size() - lead + 1);
    if (negative) w.digits += '-';
    w.digits += s.substr(lead);
    return w;
}

std::string short_form(double v) {
    if (!std::isfinite(v)) return non_finite_text(v);
    // Also true for -0.0, which would otherwise show its sign.
    if (v == 0) return "0";
    if (std::trunc(v) == v) {
        // Every digit of the whole number, however many: up to 309 of them.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
        return std::string(buf, r.ptr);
    }
    if (std::fabs(v) >= 0.0001) return to_text(v, std::chars_format::fixed);
    return to_text(v, std::chars_format::scientific);
}

std::string value_text(double v) {
    if (!std::isfinite(v)) return non_finite_text(v);
    const Shortest s = shortest(v);
    // The exponent comes from the shortest digits, with no rounding of a logarithm at the limits.
    if (s.exponent < -4 || s.exponent >= 16) {
        // to_chars already writes d.ddde+XX with a signed, two-digit exponent.
        return to_text(v, std::chars_format::scientific);
    }
    std::string out;
    if (s.negative) out += '-';
    if (s.exponent < 0) {
        out += "0.";
        // 0.00015 has digits "15" and exponent -4: three zeros after the point, then "15".
        out.append(static_cast<std::size_t>(-s.exponent - 1), '0');
        out += s.digits;
        return out;
    }
    const auto int_len = static_cast<std::size_t>(s.exponent) + 1;
    // 300 has digits "3" and exponent 2, so two zeros fill the three places before ".0"; 12.5 has
    // "125" and exponent 1 and is cut after "12".
    if (s.digits.size() <= int_len) {
        out += s.digits;
        out.append(int_len - s.digits.size(), '0');
        out += ".0";
    } else {
        out.append(s.digits, 0, int_len);
        out += '.';
        out.append(s.digits, int_len);
    }
    return out;
}

// No ".0" is added: a WholeNumber 7 is written "7", the double 7 "7.0".
std::string value_text(const WholeNumber& v) { return v.digits; }

}  // namespace ini
