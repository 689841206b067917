/*
 * Checks that a raw command line is taken apart as the engine does it: past the executable, then
 * the map with its options split at question marks, then the switches. A table of hand-written
 * lines says for each one what must be found and what must not. Two more tests cover bare options,
 * flags and the list of distinct switches. Quotes and blanks decide where each part ends, so the
 * odd-looking quoting in the table is deliberate.
 */
#include "server/engine_command_line.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using server::read_engine_command_line;

// Raw command lines written by hand from the engine's rules, each with what
// the engine makes of it.
struct Case {
    const char* what;
    std::string raw;
    std::string map;
    std::map<std::string, std::string> options;  // looked up by these keys
    // Keys whose lookup must come back empty even if their text stands in raw, as Port does behind
    // an unquoted session name with a blank.
    std::vector<std::string> absent_options;
    std::map<std::string, std::string> switches;  // looked up by these names
    std::vector<std::string> absent_switches;
};

// A blank outside quotes ends the map parameter: SessionName=My Server?Port=7777 gives "My", and
// the port is lost. If the whole parameter is in quotes, the first inner quote ends it, so
// ServerPassword=\"\" leaves one backslash as the password and the options behind it are gone.
const Case CASES[] = {
    {"the batch-file form hosts write",
     R"("C:\ARK Server\ArkAscendedServer.exe" TheIsland_WP?listen?SessionName="My Server"?Port=7777?QueryPort=27015?RCONEnabled=True?RCONPort=27020?ServerAdminPassword=secret -WinLiveMaxPlayers=40 -mods=928102,931877)",
     "TheIsland_WP",
     {{"SessionName", "My Server"}, {"Port", "7777"}, {"RCONEnabled", "True"}, {"RCONPort", "27020"},
      {"ServerAdminPassword", "secret"}},
     {"ServerPassword"},
     {{"WinLiveMaxPlayers", "40"}, {"mods", "928102,931877"}},
     {}},
    {"a session name with a blank, unquoted: the ports after it are lost",
     R"("C:\s\ArkAscendedServer.exe" TheIsland_WP?listen?SessionName=My Server?Port=7777?RCONPort=27020 -NoBattlEye)",
     "TheIsland_WP",
     {{"SessionName", "My"}},
     {"Port", "RCONPort"},
     {},
     {}},
    {"the whole map parameter in quotes ends at the first inner quote",
     R"("C:\s\a.exe" "TheIsland_WP?listen?SessionName=a b?ServerPassword=\"\"?ServerAdminPassword=\"x\"" -WinLiveMaxPlayers 70)",
     "TheIsland_WP",
     {{"SessionName", "a b"}, {"ServerPassword", "\\"}},
     {"ServerAdminPassword"},
     {},
     {"WinLiveMaxPlayers"}},
    {"backslash-escaped quotes stay as they are, one pair of outer quotes goes",
     R"(a.exe M?ServerPassword=\"\"?ServerAdminPassword=\"pw\"?SessionName="q")",
     "M",
     {{"ServerPassword", R"(\"\")"}, {"ServerAdminPassword", R"(\"pw\")"}, {"SessionName", "q"}},
     {},
     {},
     {}},
    {"-Name value is not -Name=value",
     R"(a.exe M?listen -WinLiveMaxPlayers 40 -mods 1,2 -clusterid=abc)",
     "M",
     {},
     {"WinLiveMaxPlayers"},
     {{"clusterid", "abc"}},
     {"WinLiveMaxPlayers", "mods"}},
    {"letter case of names is ignored, the first occurrence counts",
     R"(a.exe M?rconenabled=True?RCONPORT=1 -WINLIVEMAXPLAYERS=5 -winlivemaxplayers=9 -CLUSTERID=x)",
     "M",
     {{"RCONEnabled", "True"}, {"RCONPort", "1"}},
     {},
     {{"WinLiveMaxPlayers", "5"}, {"clusterid", "x"}},
     {}},
    {"a quoted switch value runs to its closing quote, blanks and backslashes in it",
     R"(a.exe M -ClusterDirOverride="D:\ark cluster\" -clusterid=c1)",
     "M",
     {},
     {},
     {{"ClusterDirOverride", "D:\\ark cluster\\"}, {"clusterid", "c1"}},
     {}},
    {"a switch inside quotes is not there",
     R"(a.exe M -x="-mods=5" -y)",
     "M",
     {},
     {},
     {{"x", "-mods=5"}},
     {"mods"}},
    {"the executable unquoted, blanks after it, Chinese in the name",
     "D:\\srv\\a.exe    TheIsland_WP?SessionName=\"晨曦部落 PvE服\"?Port=7777",
     "TheIsland_WP",
     {{"SessionName", "晨曦部落 PvE服"}, {"Port", "7777"}},
     {},
     {},
     {}},
    {"a quoted executable with text after its closing quote",
     R"("C:\a b"\c.exe M?Port=1)",
     "M",
     {{"Port", "1"}},
     {},
     {},
     {}},
    {"a map parameter in quotes that closes: the rest follows",
     R"(a.exe "M?SessionName=x y" -mods=7)",
     "M",
     {{"SessionName", "x y"}},
     {},
     {{"mods", "7"}},
     {}},
    {"a tab ends the map parameter too",
     "a.exe M?Port=1\t-mods=3",
     "M",
     {{"Port", "1"}},
     {},
     {{"mods", "3"}},
     {}},
    {"only the executable",
     R"("C:\a.exe")",
     "",
     {},
     {"Port"},
     {},
     {"mods"}},
};

TEST(EngineCommandLine, ReadsHandWrittenLinesAsTheEngineDoes) {
    for (const Case& c : CASES) {
        // Names the case in each failure below, since all of them share the same few check lines.
        SCOPED_TRACE(c.what);
        const auto line = read_engine_command_line(c.raw);
        EXPECT_EQ(line.map, c.map);
        for (const auto& [key, value] : c.options) {
            const auto got = line.option(key);
            // Stops the test if the key is missing, because the next line dereferences the
            // optional.
            ASSERT_TRUE(got) << key;
            EXPECT_EQ(*got, value) << key;
        }
        // Absent names are checked as well, since a reader that finds too much would report
        // settings the engine does not use.
        for (const auto& key : c.absent_options) EXPECT_FALSE(line.option(key)) << key;
        for (const auto& [name, value] : c.switches) {
            const auto got = line.switch_value(name);
            ASSERT_TRUE(got) << name;
            EXPECT_EQ(*got, value) << name;
        }
        for (const auto& name : c.absent_switches) EXPECT_FALSE(line.switch_value(name)) << name;
    }
}

TEST(EngineCommandLine, BareOptionsAndFlags) {
    const auto line =
        read_engine_command_line(R"(a.exe TheIsland_WP?listen?Port=1 -NoBattlEye -nobattleyeX "-NoTrust" -BUSYCORS)");
    // Two, because the map name is not counted among the options: "listen" and Port=1.
    ASSERT_EQ(line.options.size(), 2u);
    EXPECT_EQ(line.options[0].key, "listen");
    // Bare means a key without an equals sign, so it can be told from a key with a value.
    EXPECT_TRUE(line.options[0].bare);
    EXPECT_FALSE(line.options[1].bare);
    EXPECT_TRUE(line.has_flag("NoBattlEye"));
    EXPECT_TRUE(line.has_flag("busycors")) << "letter case ignored";
    // The token is there, but in quotes, and a quoted switch does not count.
    EXPECT_FALSE(line.has_flag("NoTrust")) << "inside quotes";
    EXPECT_FALSE(line.has_flag("NoBattl")) << "whole tokens only";
}

TEST(EngineCommandLine, EverySwitchOnceWithTheValueTheEngineFinds) {
    const auto line = read_engine_command_line(
        R"(a.exe M -mods=1 -NoBattlEye -MODS=2 -ClusterDirOverride="C:\a b" -NoBattlEye -x)");
    // Six switches on the line become four, in the order of their first appearance: -MODS=2 and
    // the second -NoBattlEye are repeats, with letter case ignored.
    const auto found = server::engine_switches(line);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, "mods");
    // The value has to be the one switch_value() would find, so a repeat never overrides the
    // first.
    EXPECT_EQ(found[0].value, "1") << "the first one counts";
    EXPECT_EQ(found[1].name, "NoBattlEye");
    // Set for a switch that stands without a value.
    EXPECT_TRUE(found[1].flag);
    EXPECT_EQ(found[2].name, "ClusterDirOverride");
    EXPECT_EQ(found[2].value, "C:\\a b");
    EXPECT_EQ(found[3].name, "x");
}

}  // namespace
