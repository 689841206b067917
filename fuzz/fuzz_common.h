// What the fuzz targets share: a plain reference reading of lines, written
// for clarity, against which the fast code is checked. The reference has its
// own UTF-8 decoding, white-space table and number reading, so a fault in the
// code's own ones shows as a difference instead of being copied.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane_fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// Unicode's White_Space property, code point by code point.
inline constexpr char32_t white_space[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001,
    0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
    0x202F, 0x205F, 0x3000,
};

inline bool is_white(char32_t c) { return std::find(std::begin(white_space), std::end(white_space), c) != std::end(white_space); }

// The code point of a well-formed UTF-8 sequence of exactly these bytes.
inline std::optional<char32_t> code_point(std::string_view b) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.empty()) return std::nullopt;
    std::size_t n = at(0) < 0x80 ? 1 : (at(0) >> 5) == 0x6 ? 2 : (at(0) >> 4) == 0xE ? 3 : (at(0) >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || b.size() != n) return std::nullopt;
    char32_t c = n == 1 ? at(0) : at(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((at(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (at(i) & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

// Without white space at both ends; a broken sequence is not white space.
inline std::string_view trim(std::string_view s) {
    auto space_at_front = [&](std::size_t& len) {
        for (len = 1; len <= 4 && len <= s.size(); ++len)
            if (auto c = code_point(s.substr(0, len))) return is_white(*c);
        return false;
    };
    auto space_at_back = [&](std::size_t& len) {
        for (len = 1; len <= 4 && len <= s.size(); ++len)
            if (auto c = code_point(s.substr(s.size() - len))) return is_white(*c);
        return false;
    };
    std::size_t len = 0;
    while (!s.empty() && space_at_front(len)) s.remove_prefix(len);
    while (!s.empty() && space_at_back(len)) s.remove_suffix(len);
    return s;
}

// A decimal number: optional sign, digits with at most one point and at
// least one digit, optional exponent (e or E, optional sign, digits). The
// nearest double by std::from_chars; beyond the range of doubles an infinity
// of the sign, below it a zero of the sign.
inline std::optional<double> decimal_number(std::string_view s) {
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissa = i;
    int digits = 0, points = 0;
    for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.'); ++i) (s[i] == '.' ? points : digits)++;
    if (digits == 0 || points > 1) return std::nullopt;
    const std::string_view m = s.substr(mantissa, i - mantissa);
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool exp_negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t first = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1LL << 40);
        if (i == first) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;

    std::string plain = negative ? "-" : "";
    plain += s.substr(mantissa);
    double v = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (r.ec == std::errc() && r.ptr == plain.data() + plain.size()) return v;
    if (r.ec != std::errc::result_out_of_range) fail("from_chars refused a decimal number");
    // Out of range: the place of the first significant digit tells which way.
    const std::size_t point = std::min(m.find('.'), m.size());
    const std::size_t first = m.find_first_of("123456789");
    if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
    const long long place = exponent + (first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point) + 1);
    const double far = place > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -far : far;
}

struct Line {
    std::string text;
    bool has_break = false;
};

// CR LF, LF and CR end a line; text after the last break is a last line.
inline std::vector<Line> split_lines(std::string_view s) {
    std::vector<Line> lines;
    std::string cur;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            lines.push_back({cur, true});
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    if (!cur.empty()) lines.push_back({cur, false});
    return lines;
}

// The key of a line: text before its first "=", trimmed; false without "=".
// lead is the length of the white space before it.
inline bool key_of(const std::string& line, std::string& key, std::size_t* lead = nullptr) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string_view before = std::string_view(line).substr(0, eq);
    const std::string_view k = trim(before);
    key = std::string(k);
    if (lead) *lead = static_cast<std::size_t>(k.data() - before.data());
    return true;
}

}  // namespace quorvane_fuzz
