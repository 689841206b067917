/*
 * Compares the text of built command lines with the shared table, byte for byte and without asking
 * Windows to split them.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "command_line_cases.h"

namespace {

TEST(BuildCommandLine, QuotesAndEscapesByTheCRuntimeConvention) {
    for (const auto& c : quorvane_test::command_line_cases())
        EXPECT_EQ(platform::build_command_line(c.args), c.line) << c.what;
}

// No program name is required: without arguments there is neither a blank nor a pair of quotes.
TEST(BuildCommandLine, EmptyListGivesEmptyLine) {
    EXPECT_EQ(platform::build_command_line({}), "");
}

}  // namespace
