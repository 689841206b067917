/*
 * Trims UTF-8 text by whole code points, first forwards from the start, then backwards from the
 * end. The result is a view into the caller's bytes and is valid only as long as they are.
 */
#include "core/unicode_space.h"

#include "platform/text.h"

namespace core {
namespace {

// Start of the code point that ends at position end (exclusive).
std::size_t start_before(std::string_view s, std::size_t end) {
    // Needs end > 0, or the subtraction wraps. Three steps back suffice, since a UTF-8 sequence
    // has at most four bytes.
    std::size_t i = end - 1;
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
        const auto c = platform::decode_utf8(text, begin);
        if (!c.ok || !is_unicode_space(c.code)) break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = start_before(text, end);
        const auto c = platform::decode_utf8(text, start);
        // The decoded sequence must end exactly at end: in a blank followed by a stray 0x80, the
        // blank decodes with length 1 and the stray byte stops the trimming.
        if (!c.ok || start + c.length != end || !is_unicode_space(c.code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace core
