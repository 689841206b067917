/*
 * Checks lower-casing of UTF-8 text and of single code points against fixed tables, including
 * broken input and letters outside the basic plane.
 */
#include "core/unicode_case.h"

#include <gtest/gtest.h>

namespace {

// The result can differ in length from the input: U+0130 becomes an i and a combining dot. Bytes
// that are not valid UTF-8 pass through, so nothing is lost.
TEST(ToLowerUnicode, LowersByUnicodeNotByLocaleOrAscii) {
    struct Case {
        const char* what;
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"ascii", "TRUE Yes oN", "true yes on"},
        {"latin-1 and extended latin", "ÀÉÎÕÜÇÑ ĀŁŽ", "àéîõüçñ āłž"},
        {"greek, cyrillic, armenian", "ΑΒΓ Ω ДЖЯ ԱԲ", "αβγ ω джя աբ"},
        {"capital I stays a dotted i whatever the locale", "TITLE", "title"},
        {"capital I with dot gains a combining dot", "\u0130", "i\u0307"},
        {"full-width letters", "ＹＥＳ", "ｙｅｓ"},
        {"deseret beyond the basic plane", "\U00010400", "\U00010428"},
        {"chinese and digits unchanged", "启用 123", "启用 123"},
        {"already lower", "ß true", "ß true"},
        {"a broken byte is kept as it is", "A\xC3", "a\xC3"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(core::to_lower_unicode(c.in), c.out) << c.what;
}

TEST(LowerCodePoint, EdgesOfTheRuns) {
    struct Case {
        char32_t in, out;
    };
    // These sit at the borders of letter runs. U+00D7 lies among capitals but is no letter, and
    // U+0178 maps down to U+00FF.
    const Case cases[] = {
        {U'@', U'@'}, {U'Z', U'z'}, {U'[', U'['}, {0xD7, 0xD7} /* × */, {0x100, 0x101},
        {0x101, 0x101}, {0x178, 0xFF}, {0x212A, U'k'} /* Kelvin sign */, {0x10FFFF, 0x10FFFF},
    };
    // The plus turns the character into a number, so a failure prints its code in hex.
    for (const auto& c : cases) EXPECT_EQ(core::lower_code_point(c.in), c.out) << std::hex << +c.in;
}

}  // namespace
