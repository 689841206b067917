/*
 * Checks the tool options as they go from file bytes to flags and back to text. Parsing keeps the
 * whole object in members beside the typed flags, and writing puts the flags over it, so members
 * of other parts survive. Input that can't be used gives the defaults instead of an error.
 */
#include "settings/tool_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::parse_tool_options;
using settings::tool_options_text;

TEST(ToolOptions, ReadsLenientlyAndFallsBackToTheDefault) {
    struct Case {
        const char* what;
        // A std::string, because the last case contains a NUL: 31 characters of JSON and the NUL
        // make the 32 given there. A plain literal would lose it and the case would read as true.
        std::string bytes;
        bool auto_restart;
    } cases[] = {
        {"no file content", "", false},
        {"on", R"({"auto_restart_on_crash": true})", true},
        {"off", R"({"auto_restart_on_crash": false})", false},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"auto_restart_on_crash\": true}", true},
        {"a string is no boolean", R"({"auto_restart_on_crash": "true"})", false},
        {"a number is no boolean", R"({"auto_restart_on_crash": 1})", false},
        {"not an object", "[true]", false},
        {"broken JSON", R"({"auto_restart_on_crash": true)", false},
        {"not UTF-8", "{\"a\": \"\xff\", \"auto_restart_on_crash\": true}", false},
        {"a NUL byte", std::string("{\"auto_restart_on_crash\": true}\0", 32), false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_tool_options(c.bytes).auto_restart_on_crash, c.auto_restart) << c.what;
}

TEST(ToolOptions, WritingKeepsMembersItDoesNotKnow) {
    // The known member has the wrong kind here, so it reads as false while the unknown ones are
    // still kept.
    auto options = parse_tool_options(R"({"restart_times": ["04:00", "16:00"], "auto_restart_on_crash": "yes",
                                          "名字": {"a": 1}})");
    EXPECT_FALSE(options.auto_restart_on_crash);
    // The flag has to win over the old "yes" that came in with the members.
    options.auto_restart_on_crash = true;
    const std::string text = tool_options_text(options);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Two LFs in a row would mean a bare LF or an empty line in the output.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    const auto again = parse_tool_options(text);
    EXPECT_TRUE(again.auto_restart_on_crash);
    EXPECT_EQ(again.members["restart_times"], nlohmann::json::parse(R"(["04:00", "16:00"])"));
    EXPECT_EQ(again.members["名字"]["a"], 1);
    EXPECT_EQ(tool_options_text(again), text) << "written twice, the same bytes";
}

TEST(ToolOptions, DefaultsWriteOnlyTheKnownMember) {
    // auto_start_server is not written while it is off and was not in the file;
    // auto_restart_on_crash is written even at its default.
    EXPECT_EQ(tool_options_text({}), "{\r\n    \"auto_restart_on_crash\": false\r\n}\r\n");
}

TEST(ToolOptions, AutoStartIsReadAndWrittenBesideTheOthers) {
    struct Case {
        const char* what;
        std::string bytes;
        bool auto_start;
    } cases[] = {
        {"absent", R"({"auto_restart_on_crash": true})", false},
        {"on", R"({"auto_start_server": true})", true},
        {"off", R"({"auto_start_server": false, "auto_restart_on_crash": true})", false},
        {"a string is no boolean", R"({"auto_start_server": "true"})", false},
    };
    for (const auto& c : cases) {
        const auto options = parse_tool_options(c.bytes);
        EXPECT_EQ(options.auto_start_server, c.auto_start) << c.what;
        // Repeats the check after writing, so the absent case must still read as false although
        // the member may be left out of the text.
        EXPECT_EQ(parse_tool_options(tool_options_text(options)).auto_start_server, c.auto_start) << c.what;
    }
    auto options = parse_tool_options(R"({"auto_start_server": true})");
    options.auto_start_server = false;
    // Here the file already had the member as true. Leaving it out or untouched because false is
    // the default could bring the old true back at the next read.
    EXPECT_NE(tool_options_text(options).find("\"auto_start_server\": false"), std::string::npos)
        << "unchecked, it is written as unchecked";
}

}  // namespace
