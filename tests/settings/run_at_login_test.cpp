/*
 * Checks the pure text side of starting at login: building the quoted command, finding the program
 * in an existing command, and comparing two paths. No registry is involved, so the cases are plain
 * strings.
 */
#include "settings/run_at_login.h"

#include <gtest/gtest.h>

namespace {

TEST(RunAtLogin, TheValueIsThePathInQuotes) {
    EXPECT_EQ(settings::run_value_for("D:\\我的 工具\\quorvane.exe"), "\"D:\\我的 工具\\quorvane.exe\"");
}

// A quoted program ends at the closing quote, or at the end of the text if there is none. An
// unquoted one may contain blanks and runs to an .exe that ends a word, so "a.exe.d" does not cut
// it short; without an .exe it stops at the first blank.
TEST(RunAtLogin, TheProgramAValueStarts) {
    struct Case {
        const char* value;
        const char* program;
    } cases[] = {
        {"\"D:\\我的 工具\\quorvane.exe\"", "D:\\我的 工具\\quorvane.exe"},
        {"\"D:\\a b\\quorvane.exe\" --minimized", "D:\\a b\\quorvane.exe"},
        {"D:\\Tools\\quorvane.exe", "D:\\Tools\\quorvane.exe"},
        {"D:\\Tools\\quorvane.exe -x", "D:\\Tools\\quorvane.exe"},
        {"D:\\My Tools\\Quorvane.EXE -x", "D:\\My Tools\\Quorvane.EXE"},
        {"D:\\a.exe.d\\quorvane.exe", "D:\\a.exe.d\\quorvane.exe"},
        {"D:\\Tools\\run me", "D:\\Tools\\run"},
        {"  \"D:\\x.exe\"", "D:\\x.exe"},
        {"\"D:\\unclosed quote", "D:\\unclosed quote"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::program_of_run_value(c.value), c.program) << c.value;
}

// Letter case, also beyond ASCII, and the slash direction are ignored. Two empty paths are not the
// same, so an absent program never matches.
TEST(RunAtLogin, PathsCompareAsWindowsDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"D:\\Tools\\quorvane.exe", "D:\\Tools\\quorvane.exe", true},
        {"d:\\TOOLS\\Quorvane.EXE", "D:\\Tools\\quorvane.exe", true},
        {"D:/Tools/quorvane.exe", "D:\\Tools\\quorvane.exe", true},
        {"D:\\Ä工具\\quorvane.exe", "D:\\ä工具\\quorvane.exe", true},
        {"E:\\Tools\\quorvane.exe", "D:\\Tools\\quorvane.exe", false},
        {"D:\\Tools\\quorvane.exe", "D:\\Tools2\\quorvane.exe", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::same_path_text(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
