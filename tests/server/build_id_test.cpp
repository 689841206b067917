/*
 * Checks how build ids are read out of steamcmd text and compared. Two parsers are exercised, one
 * for the app info output and one for the installed app's manifest, first on fixture files and
 * then on short inline texts. Both give an empty optional when the id cannot be had, so the tables
 * pair each text with an id or with nullopt. The last tests pin the comparison with its log line
 * and the steamcmd argument list.
 */
#include "server/build_id.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads in binary mode so the parsers see the file's own line endings. A missing file throws,
// which fails the test with the path instead of passing an empty text to the parser.
std::string fixture(const std::string& name) {
    const std::string path = std::string(QUORVANE_FIXTURE_DIR "/steamcmd/") + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BuildId, FromRealShapedSteamCmdFiles) {
    // The preview branch and the depot's manifest ids are not the public build.
    EXPECT_EQ(server::public_build_id(fixture("app_info_print.txt")), "16851023");
    EXPECT_EQ(server::installed_build_id(fixture("appmanifest_2430930.acf")), "16799130");
}

TEST(BuildId, PublicBuildNeedsTheWholePath) {
    struct Case {
        const char* what;
        std::string output;
        std::optional<std::string> id;
    };
    // The later cases each break one thing in the minimal text: the app id, the branch name, the
    // digits or the closing braces. "4 2" must give nothing, not "4" or "42".
    const std::vector<Case> cases{
        {"minimal", "\"2430930\" { \"depots\" { \"branches\" { \"public\" { \"buildid\" \"42\" } } } }", "42"},
        {"other app only", "\"2430931\" { \"depots\" { \"branches\" { \"public\" { \"buildid\" \"42\" } } } }",
         std::nullopt},
        {"no public branch", "\"2430930\" { \"depots\" { \"branches\" { \"beta\" { \"buildid\" \"42\" } } } }",
         std::nullopt},
        {"not digits", "\"2430930\" { \"depots\" { \"branches\" { \"public\" { \"buildid\" \"4 2\" } } } }",
         std::nullopt},
        {"failed login prints no block", "Connecting anonymously to Steam Public...FAILED (No Connection)\n",
         std::nullopt},
        {"cut off output", "\"2430930\"\n{\n\t\"depots\"\n\t{\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(server::public_build_id(c.output), c.id) << c.what;
}

TEST(BuildId, InstalledBuildFromTheManifest) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> id;
    };
    // An absent appid is accepted, as the second case shows, but a different one is refused. In
    // the broken file the buildid pair is complete and only the closing brace is lacking, and
    // still no id may come out.
    const std::vector<Case> cases{
        {"minimal", "\"AppState\" { \"appid\" \"2430930\" \"buildid\" \"7\" }", "7"},
        {"key case as Steam varies it", "\"appstate\" { \"BuildId\" \"7\" }", "7"},
        {"manifest of another app", "\"AppState\" { \"appid\" \"1\" \"buildid\" \"7\" }", std::nullopt},
        {"broken file", "\"AppState\" { \"buildid\" \"7\"", std::nullopt},
        {"empty build", "\"AppState\" { \"buildid\" \"\" }", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(server::installed_build_id(c.text), c.id) << c.what;
}

TEST(BuildId, ComparisonAndItsLogLines) {
    struct Case {
        std::string installed, available;
        bool update;
        std::string message;
    };
    // Different builds count as an update in either direction, so a lower available build does
    // too. Leading zeros do not make a difference: "0042" equals "42", yet the message quotes the
    // installed id as it was given.
    const std::vector<Case> cases{
        {"16799130", "16799130", false, "已是最新版本（build 16799130）"},
        {"16799130", "16851023", true, "发现新版本：build 16799130 → 16851023"},
        {"16851023", "16799130", true, "发现新版本：build 16851023 → 16799130"},  // a rollback
        {"0042", "42", false, "已是最新版本（build 0042）"},
    };
    for (const auto& c : cases) {
        const auto r = server::compare_builds(c.installed, c.available);
        EXPECT_EQ(r.update_available, c.update) << c.installed << " " << c.available;
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(BuildId, AppInfoCommand) {
    // The order matters, since steamcmd carries out its + commands from left to right: the login
    // comes first and +quit last.
    EXPECT_EQ(server::app_info_args("D:\\s\\steamcmd.exe"),
              (std::vector<std::string>{"D:\\s\\steamcmd.exe", "+login", "anonymous", "+app_info_update", "1",
                                        "+app_info_print", "2430930", "+quit"}));
}

}  // namespace
