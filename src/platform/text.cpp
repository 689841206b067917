#include "platform/text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

// One code point from the front of the bytes. A broken sequence takes only the
// bytes that could have begun a valid one, so the byte that broke it is read
// again as the start of the next: one U+FFFD per maximal broken part.
Utf8CodePoint decode_utf8(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    char32_t code = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        code = b0 & 0x0F;
        if (b0 == 0xE0) lower = 0xA0;       // overlong below U+0800
        else if (b0 == 0xED) upper = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        code = b0 & 0x07;
        if (b0 == 0xF0) lower = 0x90;       // overlong below U+10000
        else if (b0 == 0xF4) upper = 0x8F;  // above U+10FFFF
    } else {
        return {replacement, 1, false};     // continuation byte, C0, C1, F5..FF
    }
    std::size_t len = 1;
    for (std::size_t i = 0; i < need; ++i) {
        if (pos + len >= s.size()) return {replacement, len, false};
        const auto b = static_cast<unsigned char>(s[pos + len]);
        if (b < lower || b > upper) return {replacement, len, false};
        lower = 0x80;
        upper = 0xBF;
        code = (code << 6) | (b & 0x3F);
        ++len;
    }
    return {code, len, true};
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}


bool is_valid_utf8(std::string_view bytes) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Ini files are mostly ASCII: eight bytes at a time until a byte
        // with its high bit set, then one code point.
        std::uint64_t word;
        if (bytes.size() - pos >= sizeof word) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if ((word & high_bits) == 0) {
                pos += sizeof word;
                continue;
            }
        }
        const auto d = decode_utf8(bytes, pos);
        if (!d.ok) return false;
        pos += d.length;
    }
    return true;
}

std::wstring to_wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto d = decode_utf8(utf8, pos);
        pos += d.length;
        char32_t c = d.code;
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (c >> 10));
                out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
                continue;
            }
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::string to_utf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const auto next =
                static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i + 1]));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        // A lone surrogate, or (with a 32-bit wchar_t) a value past the last
        // code point, has no UTF-8 form.
        if (is_surrogate(c) || c > 0x10FFFF) c = replacement;
        append_utf8(out, c);
    }
    return out;
}

std::string decimal(long long n) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

}  // namespace platform
