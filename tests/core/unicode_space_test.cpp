/*
 * Checks that white space as Unicode defines it is removed from both ends of UTF-8 text, and that
 * the inside and broken bytes stay.
 */
#include "core/unicode_space.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimUnicodeSpace, TrimsEveryKindOfSpaceAtBothEndsOnly) {
    struct Case {
        const char* what;
        std::string_view in;
        std::string_view out;
    };
    // E3 80 is the ideographic space without its last byte; being incomplete, it is kept and
    // shields the blank before it. U+200B directly follows the hair space U+200A but is not white
    // space.
    const Case cases[] = {
        {"ascii blanks and tabs", " \t12345,22333 \t", "12345,22333"},
        {"inner blank stays", " 12345, 22333 ", "12345, 22333"},
        {"ideographic space", "\u3000\u3000abc\u3000", "abc"},
        {"no-break and narrow no-break", "\u00a0abc\u202f", "abc"},
        {"line breaks", "\r\n abc\n", "abc"},
        {"en quad and hair space", "\u2000abc\u200a", "abc"},
        {"next line", "\u0085abc\u0085", "abc"},
        {"only space", " \u3000\t", ""},
        {"empty", "", ""},
        {"zero width space is not white space", "\u200babc", "\u200babc"},
        {"chinese kept", " 服务器 ", "服务器"},
        {"broken byte at the end is kept", "abc \xe3\x80", "abc \xe3\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::trim_unicode_space(c.in), c.out) << c.what;
}

}  // namespace
