// What the fuzz targets share: a plain reference reading of lines, written
// for clarity, against which the fast code is checked.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode_space.h"

namespace quorvane_fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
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
    const std::string_view k = platform::trim_unicode_space(before);
    key = std::string(k);
    if (lead) *lead = static_cast<std::size_t>(k.data() - before.data());
    return true;
}

}  // namespace quorvane_fuzz
