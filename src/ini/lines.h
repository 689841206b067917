// Line splitting and the key of a line, as the reader and the writer see
// them. Internal to the ini files.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORVANE_INI_SSE2 1
#endif

#include "core/unicode_space.h"

namespace ini::detail {

// The first c in [p, end), or end. Our own, sixteen bytes at a time: the
// msvcrt memchr the Windows build calls measured several times slower under
// Wine, and every line of a 10 MB file is searched for its "=".
inline const char* find_byte(const char* p, const char* end, char c) {
#ifdef QUORVANE_INI_SSE2
    const __m128i wanted = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (hits) return p + std::countr_zero(hits);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == c) return p;
    return end;
}

// The first CR or LF in [p, end), or end; as find_byte, both in one pass.
inline const char* find_break(const char* p, const char* end) {
#ifdef QUORVANE_INI_SSE2
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(either));
        if (hits) return p + std::countr_zero(hits);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n') return p;
    return end;
}

// Calls fn(line, has_break) for every line of text: CR LF, a lone LF and a
// lone CR each end a line, and text after the last break is a last line
// without one. Each line's bytes are looked at once.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    const char* pos = text.data();
    const char* const end = pos + text.size();
    while (pos < end) {
        const char* const stop = find_break(pos, end);
        const std::string_view line(pos, static_cast<std::size_t>(stop - pos));
        if (stop == end) {
            fn(line, false);
            return;
        }
        pos = stop + 1;
        if (*stop == '\r' && pos < end && *pos == '\n') ++pos;
        fn(line, true);
    }
}

// Trimmed of Unicode white space; a key or value whose end bytes are plain
// ASCII characters other than white space needs no decoding at all.
inline std::string_view trim(std::string_view s) {
    auto plain = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
    return core::trim_unicode_space(s);
}

// The key of a line: its text before the first "=", trimmed. Returns the
// position of that "=", or npos for a line without one.
inline std::size_t line_key(std::string_view line, std::string_view& key) {
    const char* end = line.data() + line.size();
    const char* hit = line.empty() ? end : find_byte(line.data(), end, '=');
    if (hit == end) return std::string_view::npos;
    const auto eq = static_cast<std::size_t>(hit - line.data());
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
