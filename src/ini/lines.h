// Line splitting and the key of a line, as the reader and the writer see
// them. Internal to the ini files.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/unicode_space.h"

namespace ini::detail {

// Calls fn(line, has_break) for every line of text: CR LF, a lone LF and a
// lone CR each end a line, and text after the last break is a last line
// without one. The two break characters are searched for separately, each
// only again once passed, so a file of lone CRs costs no more than one of LFs.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    const std::size_t n = text.size();
    auto find = [&](std::size_t from, char c) -> std::size_t {
        const void* hit = std::memchr(text.data() + from, c, n - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : n;
    };
    std::size_t pos = 0;
    std::size_t next_lf = 0, next_cr = 0;
    bool lf_known = false, cr_known = false;
    while (pos < n) {
        if (!lf_known || next_lf < pos) {
            next_lf = find(pos, '\n');
            lf_known = true;
        }
        if (!cr_known || next_cr < pos) {
            next_cr = find(pos, '\r');
            cr_known = true;
        }
        const std::size_t stop = next_lf < next_cr ? next_lf : next_cr;
        const std::string_view line = text.substr(pos, stop - pos);
        if (stop == n) {
            fn(line, false);
            return;
        }
        pos = stop + 1;
        if (text[stop] == '\r' && pos < n && text[pos] == '\n') ++pos;
        fn(line, true);
    }
}

// Trimmed of Unicode white space; a key or value whose end bytes are plain
// ASCII characters other than white space needs no decoding at all.
inline std::string_view trim(std::string_view s) {
    auto plain = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
    return platform::trim_unicode_space(s);
}

// The key of a line: its text before the first "=", trimmed. Returns the
// position of that "=", or npos for a line without one.
inline std::size_t line_key(std::string_view line, std::string_view& key) {
    const void* hit = line.empty() ? nullptr : std::memchr(line.data(), '=', line.size());
    if (!hit) return std::string_view::npos;
    const auto eq = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
    key = trim(line.substr(0, eq));
    return eq;
}

// A quick "certainly not" for keys: a bit per hash of the length and three
// of the bytes, so most lines of keys the map lacks skip the full look-up.
class KeyFilter {
public:
    void add(std::string_view key) { bits_[slot(key) / 64] |= std::uint64_t{1} << (slot(key) % 64); }
    bool may_hold(std::string_view key) const {
        return (bits_[slot(key) / 64] >> (slot(key) % 64)) & 1u;
    }

private:
    static std::uint32_t slot(std::string_view k) {
        const std::size_t n = k.size();
        std::uint32_t x = static_cast<std::uint32_t>(n) * 0x9E3779B1u;
        if (n > 0) {
            x ^= static_cast<unsigned char>(k[0]) * 0x85EBCA77u;
            x ^= static_cast<unsigned char>(k[n - 1]) * 0xC2B2AE3Du;
            x ^= static_cast<unsigned char>(k[n / 2]) * 0x27D4EB2Fu;
        }
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        return x % bits;
    }
    static constexpr std::uint32_t bits = 1u << 16;
    std::array<std::uint64_t, bits / 64> bits_{};
};

}  // namespace ini::detail
