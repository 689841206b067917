/*
 * Trims Unicode white space from both ends of UTF-8 text without copying: the result is a view
 * into the caller's bytes. The front is decoded forwards; at the back, the start of the last code
 * point is found first, then decoded. Bytes that do not decode end the trimming and are kept.
 */
#include "platform/unicode_space.h"

namespace platform {
namespace {

// Decodes the code point starting at i; width is 0 for a broken sequence.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& width) {
    const auto b = static_cast<unsigned char>(s[i]);
    width = 0;
    if (b < 0x80) {
        width = 1;
        return b;
    }
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Keeps the lead byte's payload bits: for E3 80 80, n is 3, the mask 0x0F, and the result
    // U+3000.
    char32_t c = b & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    width = n;
    return c;
}

// Start of the code point that ends at position end (exclusive).
std::size_t start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    // Three steps at most, as a sequence has up to three continuation bytes.
    for (int k = 0; k < 3 && i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) --i;
    return i;
}

}  // namespace

bool is_unicode_space(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t width = 0;
        const char32_t c = decode_at(text, begin, width);
        if (width == 0 || !is_unicode_space(c)) break;
        begin += width;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = start_before(text, end);
        std::size_t width = 0;
        const char32_t c = decode_at(text, start, width);
        // For 20 80 the decoded space ends before end, so the stray byte stops the loop.
        if (width == 0 || start + width != end || !is_unicode_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace platform
