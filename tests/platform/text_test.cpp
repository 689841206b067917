/*
 * Checks the UTF-8 validator and the two conversions between UTF-8 and wide strings. Validation is
 * tried on the edges of each sequence length, then with sequences moved through a long ASCII run.
 * Wide results go through code_points first, so the same expectations hold for 16-bit and 32-bit
 * wchar_t. The round trips feed one conversion into the other, while broken input is compared with
 * spelt-out replacement characters.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::is_valid_utf8;
using platform::to_utf8;
using platform::to_wide;

TEST(Utf8Validation, AcceptsWellFormedAndRejectsEveryKindOfBrokenSequence) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // The strings with a nul inside are built with an explicit length, since a plain literal would
    // end at the nul. "\xE6" "a" is written in two parts because a hex escape would otherwise take
    // the letter a as another digit.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "TheIsland_WP", true},
        {"chinese", "服务器名称", true},
        {"two-byte edge U+0080 and U+07FF", "\xC2\x80\xDF\xBF", true},
        {"three-byte edges U+0800 and U+FFFF", "\xE0\xA0\x80\xEF\xBF\xBF", true},
        {"last before surrogates U+D7FF", "\xED\x9F\xBF", true},
        {"first after surrogates U+E000", "\xEE\x80\x80", true},
        {"four-byte edges U+10000 and U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"embedded nul is a character", std::string("a\0b", 3), true},
        {"overlong slash C0 AF", "\xC0\xAF", false},
        {"overlong C1 BF", "\xC1\xBF", false},
        {"overlong three-byte E0 9F BF", "\xE0\x9F\xBF", false},
        {"overlong four-byte F0 8F BF BF", "\xF0\x8F\xBF\xBF", false},
        {"high surrogate ED A0 80", "\xED\xA0\x80", false},
        {"low surrogate ED BF BF", "\xED\xBF\xBF", false},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", false},
        {"above U+10FFFF F4 90 80 80", "\xF4\x90\x80\x80", false},
        {"F5 lead byte", "\xF5\x80\x80\x80", false},
        {"FF byte", "a\xFF", false},
        {"lone continuation", "\x80", false},
        {"truncated two-byte at end", "ab\xC3", false},
        {"truncated three-byte at end", "\xE6\x9C", false},
        {"truncated four-byte at end", "\xF0\x9F\x98", false},
        {"lead followed by ascii", "\xE6" "a", false},
        {"latin-1 text", "caf\xE9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
}

// Long ASCII runs are checked several bytes at a time: a fault or a valid
// sequence at any place of such a run, across every word boundary.
TEST(Utf8Validation, ASequenceAnywhereInALongAsciiRunIsSeen) {
    struct Insert {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const Insert inserts[] = {
        {"high-bit byte", "\xFF", false},
        {"lone continuation", "\x80", false},
        {"truncated three-byte", "\xE6\x9C", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"ideographic space", "\xE3\x80\x80", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
    };
    for (const auto& in : inserts) {
        // With 24 letters and 25 insertion points, the sequence stands before, after and at each
        // offset inside three 8-byte words, including across their borders.
        for (std::size_t at = 0; at <= 24; ++at) {
            std::string s(24, 'a');
            s.insert(at, in.bytes);
            EXPECT_EQ(is_valid_utf8(s), in.valid) << in.what << " at " << at;
            // At the very end, also cut short (a sequence that runs out).
            if (in.bytes.size() > 1) {
                // Dropping the last byte makes even the valid inserts invalid: E3 80 80 becomes E3
                // 80. One-byte inserts are left out, because cutting them would leave plain ASCII,
                // which is valid.
                const std::string cut = std::string(at, 'a') + in.bytes.substr(0, in.bytes.size() - 1);
                EXPECT_FALSE(is_valid_utf8(cut)) << in.what << " cut short after " << at;
            }
        }
    }
}

// The wide form spelt as code points, whatever the width of wchar_t.
std::u32string code_points(const std::wstring& w) {
    std::u32string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(w[i]));
        if constexpr (sizeof(wchar_t) == 2) {
            // Only a high surrogate directly followed by a low one is joined. A lone surrogate is
            // passed on as it is, so a comparison shows it instead of hiding it.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
                const char32_t lo = static_cast<char32_t>(w[i + 1]);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000
                    // gives U+1F600.
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        out += c;
    }
    return out;
}

// A sequence that was well formed until it broke off gives one replacement, so E6 9C before "x"
// gives one. Where the second byte can't follow the first, each byte counts alone: A0 may not
// follow ED, so ED A0 80 gives three.
TEST(Utf8ToWide, ReplacesEachBrokenPartWithOneReplacementCharacter) {
    struct Case {
        const char* what;
        std::string in;
        std::u32string out;
    };
    const Case cases[] = {
        {"chinese and emoji", "服务\xF0\x9F\x98\x80", U"服务\U0001F600"},
        {"lone continuation", "a\x80" "b", U"a\uFFFD" U"b"},
        {"two lone continuations give two", "\x80\x80", U"\uFFFD\uFFFD"},
        {"truncated three-byte sequence gives one", "\xE6\x9C" "x", U"\uFFFD" U"x"},
        {"truncated at the end gives one", "x\xF0\x9F\x98", U"x\uFFFD"},
        {"surrogate: each byte stands alone", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"overlong: each byte stands alone", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"above the last code point", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the breaking byte starts the next character", "\xE6\xE6\x9C\x8D", U"\uFFFD\u670D"},
        {"latin-1 byte", "caf\xE9", U"caf\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(code_points(to_wide(c.in)), c.out) << c.what;
}

TEST(WideToUtf8, RoundTripsEveryValidTextAndReplacesLoneSurrogates) {
    const std::string samples[] = {"", "ASCII only", "服务器已在运行中！", "\U0001F600\U0010FFFF",
                                   "mixed 中文 text\r\n", std::string("nul\0inside", 10)};
    for (const auto& s : samples) EXPECT_EQ(to_utf8(to_wide(s)), s);

    std::wstring lone_high = L"a";
    lone_high += static_cast<wchar_t>(0xD800);
    lone_high += L'b';
    EXPECT_EQ(to_utf8(lone_high), "a\xEF\xBF\xBD" "b");
    std::wstring lone_low;
    lone_low += static_cast<wchar_t>(0xDC00);
    EXPECT_EQ(to_utf8(lone_low), "\xEF\xBF\xBD");
    std::wstring high_at_end = L"x";
    high_at_end += static_cast<wchar_t>(0xDBFF);
    EXPECT_EQ(to_utf8(high_at_end), "x\xEF\xBF\xBD");
}

TEST(WideToUtf8, EveryCodePointRoundTrips) {
    // Each value below 0x1000 is tried, and above that every 97th. The surrogate range is skipped,
    // since it has no UTF-8 form to come back from.
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x1000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::wstring w = to_wide(to_utf8([&] {
            std::wstring one;
            if constexpr (sizeof(wchar_t) == 2) {
                if (c >= 0x10000) {
                    // For U+1F600 the offset is 0xF600: its upper bits 0x3D give D83D and its
                    // lower ten bits 0x200 give DE00, the reverse of code_points.
                    one += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
                    one += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                    return one;
                }
            }
            one += static_cast<wchar_t>(c);
            return one;
        }()));
        // ASSERT stops at the first wrong code point instead of reporting thousands.
        ASSERT_EQ(code_points(w), std::u32string(1, c)) << static_cast<unsigned long>(c);
    }
}

}  // namespace
