/*
 * Checks, from tables of paths, how much of a path is its root and how a full path turns into the
 * long form and back. The second table feeds the long form into the ordinary one, so each row
 * tests both directions.
 */
#include "platform/path_root.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(PathRoot, LengthOfEachKindOfRoot) {
    struct Case {
        std::string_view path;
        std::size_t root;
    };
    const Case cases[] = {
        {R"(D:\srv)", 3},
        {R"(D:)", 2},
        {R"(D:x)", 2},
        {R"(\\server\share\srv)", 15},
        {R"(\\server\share)", 14},
        {R"(\\server\)", 0},
        {R"(\\server)", 0},
        {R"(\\?\C:\srv)", 7},
        {R"(\\?\UNC\server\share\srv)", 21},
        {R"(\\?\Volume{x}\srv)", 0},
        {R"(srv\x)", 0},
        {R"(\srv)", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::path_root_length(c.path), c.root) << c.path;
}

TEST(PathRoot, LongFormAndBack) {
    struct Case {
        std::wstring_view full;
        std::wstring_view long_form;
        std::wstring_view ordinary;  // shown to the user
    };
    const Case cases[] = {
        {LR"(C:\长 路径\Game.ini)", LR"(\\?\C:\长 路径\Game.ini)", LR"(C:\长 路径\Game.ini)"},
        {LR"(C:\)", LR"(\\?\C:\)", LR"(C:\)"},
        {LR"(\\server\share\utils\config.json)", LR"(\\?\UNC\server\share\utils\config.json)",
         LR"(\\server\share\utils\config.json)"},
        {LR"(\\?\C:\already)", LR"(\\?\C:\already)", LR"(C:\already)"},
        {LR"(\\?\UNC\server\share\x)", LR"(\\?\UNC\server\share\x)", LR"(\\server\share\x)"},
        {LR"(\\.\pipe\x)", LR"(\\.\pipe\x)", LR"(\\.\pipe\x)"},
        {LR"(relative\x)", LR"(relative\x)", LR"(relative\x)"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::long_path_form(c.full), c.long_form);
        EXPECT_EQ(platform::ordinary_path_form(std::wstring_view(platform::long_path_form(c.full))), c.ordinary);
    }
    // The UNC prefix is recognised in lower case as well, here through the narrow-string overload.
    EXPECT_EQ(platform::ordinary_path_form(std::string_view(R"(\\?\unc\nas\share\x)")), R"(\\nas\share\x)");
}

}  // namespace
