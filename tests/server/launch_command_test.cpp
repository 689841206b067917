#include "server/launch_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using core::DEFAULT_CONFIG;
using core::LauncherConfig;
using ::testing::ElementsAre;

const std::string exe =
    "D:\\srv\\steamcmd\\steamapps\\common\\ARK Survival Ascended Dedicated Server\\ShooterGame\\"
    "Binaries\\Win64\\ArkAscendedServer.exe";

TEST(BuildStartCmd, DefaultsGiveSevenArguments) {
    EXPECT_THAT(server::build_start_cmd(DEFAULT_CONFIG, exe),
                ElementsAre(exe,
                            "TheIsland_WP?listen?SessionName=DBB?Port=7777?QueryPort=8888"
                            "?RCONPort=9999?ServerPassword=\"\"?ServerAdminPassword=\"\"",
                            "-WinLiveMaxPlayers", "70", "-NoBattlEye", "-NoTrust", "-busycors"));
}

TEST(BuildStartCmd, EveryValueGoesInAsGiven) {
    LauncherConfig c{"theisland_wp ", "我的 服务器?x", "77a", " 1", "", "p\"w", "a b", "", "12345,22333"};
    EXPECT_THAT(server::build_start_cmd(c, exe),
                ElementsAre(exe,
                            "theisland_wp ?listen?SessionName=我的 服务器?x?Port=77a?QueryPort= 1"
                            "?RCONEnabled=True?RCONPort=?ServerPassword=\"p\"w\"?ServerAdminPassword=\"a b\"",
                            "-WinLiveMaxPlayers", "", "-NoBattlEye", "-NoTrust", "-busycors",
                            "-mods", "12345,22333"));
}

TEST(BuildStartCmd, EmptySessionNameLeavesTheKeysSideBySide) {
    auto c = DEFAULT_CONFIG;
    c.session_name.clear();
    EXPECT_NE(server::build_start_cmd(c, exe)[1].find("?listen?SessionName=?Port=7777"),
              std::string::npos);
}

TEST(BuildStartCmd, ModIdsTypedWithAChineseCommaOrBlanksReachTheServerCleaned) {
    struct Case {
        const char* what;
        std::string typed, sent;
    };
    const Case cases[] = {
        {"full-width comma", "123，456", "123,456"},
        {"blank after the comma", "123, 456", "123,456"},
        {"blanks, tab and U+3000 around each id", "123 ，\t456\u3000,　789", "123,456,789"},
        {"three ids, mixed commas", "1，2,3", "1,2,3"},
        {"one id stays as it is", "12345", "12345"},
        {"a blank inside an id stays", "12 34,56", "12 34,56"},
        {"an empty id stays", "123,,456", "123,,456"},
        {"a trailing full-width comma", "123，", "123,"},
        {"the enumeration comma is not a comma", "123、456", "123、456"},
        {"a broken byte stays", "12\xEF,3", "12\xEF,3"},
    };
    for (const auto& t : cases) {
        auto c = DEFAULT_CONFIG;
        c.mods = t.typed;
        const auto args = server::build_start_cmd(c, exe);
        ASSERT_EQ(args.size(), 9u) << t.what;
        EXPECT_EQ(args[7], "-mods") << t.what;
        EXPECT_EQ(args[8], t.sent) << t.what;
        const std::string log = server::start_cmd_log_form(c, exe);
        EXPECT_EQ(log.substr(log.size() - t.sent.size() - 6), "-mods " + t.sent) << t.what;
    }
}

TEST(StartCmdLogForm, MasksOnlyNonEmptyPasswords) {
    struct Case {
        const char* what;
        std::string server_pwd, admin_pwd;
        std::string expected_tail;
    };
    const Case cases[] = {
        {"both empty", "", "", "?ServerPassword=\"\"?ServerAdminPassword=\"\""},
        {"both set, different lengths", "x", "a much longer one",
         "?ServerPassword=\"********\"?ServerAdminPassword=\"********\""},
        {"only admin", "", "secret", "?ServerPassword=\"\"?ServerAdminPassword=\"********\""},
        {"quote inside", "a\"b", "", "?ServerPassword=\"********\"?ServerAdminPassword=\"\""},
    };
    for (const auto& t : cases) {
        auto c = DEFAULT_CONFIG;
        c.server_password = t.server_pwd;
        c.admin_password = t.admin_pwd;
        c.mods = "12345,22333";
        // The remote console is switched on by an admin password alone.
        const std::string rcon = t.admin_pwd.empty() ? "" : "?RCONEnabled=True";
        const std::string expected =
            exe + " TheIsland_WP?listen?SessionName=DBB?Port=7777?QueryPort=8888" + rcon + "?RCONPort=9999" +
            t.expected_tail + " -WinLiveMaxPlayers 70 -NoBattlEye -NoTrust -busycors -mods 12345,22333";
        EXPECT_EQ(server::start_cmd_log_form(c, exe), expected) << t.what;
        // The real list always carries the passwords themselves.
        const auto args = server::build_start_cmd(c, exe);
        EXPECT_NE(args[1].find("?ServerPassword=\"" + t.server_pwd + "\"?ServerAdminPassword=\"" +
                               t.admin_pwd + "\""),
                  std::string::npos)
            << t.what;
    }
}

TEST(StartCmdLogForm, NoQuotingForBlanksOrEmptyArguments) {
    LauncherConfig c = DEFAULT_CONFIG;
    c.session_name = "a b";
    c.max_players = "";
    EXPECT_EQ(server::start_cmd_log_form(c, exe),
              exe + " TheIsland_WP?listen?SessionName=a b?Port=7777?QueryPort=8888?RCONPort=9999"
                    "?ServerPassword=\"\"?ServerAdminPassword=\"\" -WinLiveMaxPlayers  -NoBattlEye"
                    " -NoTrust -busycors");
}

}  // namespace
