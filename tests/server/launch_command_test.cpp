/*
 * Covers the way from the launcher form to the server's command line. start_refusal first decides
 * whether a form can be passed intact, and start_command_line then writes it: the quoted program,
 * the map with its options joined by question marks, then the switches. start_command_log_line
 * gives the same line with the passwords masked, and read_engine_command_line reads a line back,
 * which lets the tests check the writer against a reader. Most tests start from DEFAULT_CONFIG or
 * from full_form with full_extras and change one field at a time.
 */
#include "server/launch_command.h"

#include <gtest/gtest.h>

#include "server/engine_command_line.h"

namespace {

using core::DEFAULT_CONFIG;
using core::LaunchExtras;
using core::LauncherConfig;

// The path contains blanks, so the program must stand in quotes on the command line; quoted_exe is
// that expected beginning.
const std::string exe =
    "D:\\srv\\steamcmd\\steamapps\\common\\ARK Survival Ascended Dedicated Server\\ShooterGame\\"
    "Binaries\\Win64\\ArkAscendedServer.exe";
const std::string quoted_exe = "\"" + exe + "\"";

// Fields in order: map, session name, game port, query port, RCON port, server password, admin
// password, player limit, mods. The blanks in the name and both passwords call for quotes, and the
// mods are separated by a full-width comma and a blank, so cleaning is exercised as well.
LauncherConfig full_form() {
    return {"TheIsland_WP", "晨曦部落 PvE服", "7777", "27015", "27020", "join us", "adm pw", "40", "928102， 931877"};
}
// In order: cluster id, cluster folder, extra arguments. The id has no blank and so stays without
// quotes.
LaunchExtras full_extras() { return {"晨曦", "D:\\ark cluster", "-ForceAllowCaveFlyers -exclusivejoin"}; }

// With no admin password set, RCONPort is still written but RCONEnabled is not, and neither
// password option appears.
TEST(StartCommandLine, TheDefaultsAsHostsWriteThem) {
    EXPECT_EQ(server::start_command_line(DEFAULT_CONFIG, {}, exe),
              quoted_exe +
                  " TheIsland_WP?listen?SessionName=DBB?Port=7777?QueryPort=8888?RCONPort=9999"
                  " -WinLiveMaxPlayers=70 -NoBattlEye -NoTrust -busycors");
}

TEST(StartCommandLine, AFullFormWithBlanksInQuotesAndEverythingElseBare) {
    // Quotes go around the value alone, after the equals sign, and only where it holds a blank.
    // The extra arguments come last, exactly as typed.
    EXPECT_EQ(server::start_command_line(full_form(), full_extras(), exe),
              quoted_exe +
                  " TheIsland_WP?listen?SessionName=\"晨曦部落 PvE服\"?Port=7777?QueryPort=27015?RCONEnabled=True"
                  "?RCONPort=27020?ServerPassword=\"join us\"?ServerAdminPassword=\"adm pw\" -WinLiveMaxPlayers=40"
                  " -NoBattlEye -NoTrust -busycors -mods=928102,931877 -clusterid=晨曦"
                  " -ClusterDirOverride=\"D:\\ark cluster\" -ForceAllowCaveFlyers -exclusivejoin");
    // The two passwords are the only difference from the line above. Their quotes stay, so the log
    // still shows the real shape of the command.
    EXPECT_EQ(server::start_command_log_line(full_form(), full_extras(), exe),
              quoted_exe +
                  " TheIsland_WP?listen?SessionName=\"晨曦部落 PvE服\"?Port=7777?QueryPort=27015?RCONEnabled=True"
                  "?RCONPort=27020?ServerPassword=\"********\"?ServerAdminPassword=\"********\" -WinLiveMaxPlayers=40"
                  " -NoBattlEye -NoTrust -busycors -mods=928102,931877 -clusterid=晨曦"
                  " -ClusterDirOverride=\"D:\\ark cluster\" -ForceAllowCaveFlyers -exclusivejoin");
}

// By the usual Windows rules a backslash right before a closing quote escapes it, and the rest of
// the line would be swallowed into the folder name. Closing slashes of both kinds are therefore
// cut off, while the two at the start of a network path stay.
TEST(StartCommandLine, TheClusterFolderEndsWithoutABackslashBeforeItsQuote) {
    struct Case {
        std::string typed, written;
    };
    const Case cases[] = {
        {"D:\\ark cluster\\", "\"D:\\ark cluster\""},
        {"D:\\ark\\\\", "\"D:\\ark\""},
        {"\\\\nas\\share\\集群/", "\"\\\\nas\\share\\集群\""},
        {"D:\\", "\"D:\\.\""},
        {"D:", "\"D:\""},
        {"C:\\c", "\"C:\\c\""},
    };
    for (const Case& c : cases) {
        const std::string line = server::start_command_line(DEFAULT_CONFIG, {"", c.typed, ""}, exe);
        // 20 is the length of "-ClusterDirOverride=". With no extra arguments the folder is the
        // last thing on the line, so the rest of the string is exactly its value.
        EXPECT_EQ(line.substr(line.find("-ClusterDirOverride=") + 20), c.written) << c.typed;
    }
}

// Each case empties one field of the full form. The text in absent must vanish, and present often
// spans the two neighbours of the gap, such as "-busycors -clusterid=", to prove that no stray
// blank or separator is left behind.
TEST(StartCommandLine, EmptyPartsAreLeftOut) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(LauncherConfig&, LaunchExtras&);
        std::string absent;
        std::string present;
    };
    // Searching for ServerPassword doesn't hit ServerAdminPassword, as the word Admin splits it.
    // The admin password has two cases because clearing it removes both its own key and
    // RCONEnabled=True.
    const Case cases[] = {
        {"no server password: a public server", [](LauncherConfig& c, LaunchExtras&) { c.server_password.clear(); },
         "ServerPassword", "?ServerAdminPassword="},
        {"no admin password: no console", [](LauncherConfig& c, LaunchExtras&) { c.admin_password.clear(); },
         "?RCONEnabled=True", "?RCONPort=27020?ServerPassword="},
        {"no admin password, nor its key", [](LauncherConfig& c, LaunchExtras&) { c.admin_password.clear(); },
         "ServerAdminPassword", "?ServerPassword="},
        {"no player limit", [](LauncherConfig& c, LaunchExtras&) { c.max_players.clear(); }, "WinLiveMaxPlayers",
         "-NoBattlEye"},
        {"no mods", [](LauncherConfig& c, LaunchExtras&) { c.mods.clear(); }, "-mods", "-busycors -clusterid="},
        {"mods of blanks only", [](LauncherConfig& c, LaunchExtras&) { c.mods = " \u3000"; }, "-mods",
         "-busycors -clusterid="},
        {"no cluster id", [](LauncherConfig&, LaunchExtras& x) { x.cluster_id.clear(); }, "-clusterid",
         "-mods=928102,931877 -ClusterDirOverride="},
        {"no cluster folder", [](LauncherConfig&, LaunchExtras& x) { x.cluster_dir.clear(); }, "ClusterDirOverride",
         "-clusterid=晨曦 -ForceAllowCaveFlyers"},
        {"no extra arguments", [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "  "; }, "ForceAllowCaveFlyers",
         "-ClusterDirOverride=\"D:\\ark cluster\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LauncherConfig config = full_form();
        LaunchExtras extras = full_extras();
        c.change(config, extras);
        const std::string line = server::start_command_line(config, extras, exe);
        EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        EXPECT_NE(line.find(c.present), std::string::npos) << line;
        // Aimed at the last case above all: extra arguments made of blanks must not leave a blank
        // at the end.
        EXPECT_EQ(line.back() == ' ', false) << line;
    }
}

// What the writer builds, the engine's reader gives back whole: the two stay
// in step for every form that is not refused.
TEST(StartCommandLine, EveryFormThatIsNotRefusedArrivesWhole) {
    struct Case {
        const char* what;
        LauncherConfig config;
        LaunchExtras extras;
    };
    // The third case has blanks at both ends and backslashes next to the places where quotes go,
    // where quoting breaks most easily. The cluster folders here have no closing slash, because
    // the writer would cut it off and the comparison with the typed value would fail.
    const Case cases[] = {
        {"the defaults", DEFAULT_CONFIG, {}},
        {"the full form", full_form(), full_extras()},
        {"blanks at the ends and backslashes", {"TheIsland_WP", " a\\b ", "1", "2", "3", "\\", " x\\ ", "", ""},
         {"id with blank", "C:\\c", ""}},
        {"only an admin password", {"ScorchedEarth_WP", "单名", "7777", "7778", "27020", "", "s3cret", "10", "1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round trip is promised only for forms that pass this check, so a refused one would
        // make the comparisons below meaningless.
        ASSERT_FALSE(server::start_refusal(c.config, c.extras));
        const std::string line = server::start_command_line(c.config, c.extras, exe);
        const auto read = server::read_engine_command_line(line);
        EXPECT_EQ(read.map, c.config.map);
        EXPECT_EQ(read.option("SessionName"), c.config.session_name);
        EXPECT_EQ(read.option("Port"), c.config.port);
        EXPECT_EQ(read.option("QueryPort"), c.config.query_port);
        EXPECT_EQ(read.option("RCONPort"), c.config.rcon_port);
        // Turns an empty field into no value: the reader must not find the option at all, which
        // differs from finding it with nothing after the equals sign.
        auto or_none = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
        EXPECT_EQ(read.option("ServerPassword"), or_none(c.config.server_password));
        EXPECT_EQ(read.option("ServerAdminPassword"), or_none(c.config.admin_password));
        // The console is switched on by the admin password alone; there is no field of its own for
        // it in the form.
        EXPECT_EQ(read.option("RCONEnabled"),
                  c.config.admin_password.empty() ? std::nullopt : std::optional<std::string>("True"));
        EXPECT_EQ(read.switch_value("WinLiveMaxPlayers"), or_none(c.config.max_players));
        // Compared with the cleaned ids and not the typed text: for the full form "928102， 931877"
        // is sent as 928102,931877.
        EXPECT_EQ(read.switch_value("mods"), or_none(server::clean_mod_ids(c.config.mods)));
        EXPECT_EQ(read.switch_value("clusterid"), or_none(c.extras.cluster_id));
        EXPECT_EQ(read.switch_value("ClusterDirOverride"), or_none(c.extras.cluster_dir));
        for (const char* flag : {"NoBattlEye", "NoTrust", "busycors"}) EXPECT_TRUE(read.has_flag(flag)) << flag;
    }
}

// The mask is eight stars whatever the length, so the one-letter password and the long one look
// alike in the log. An empty password is left out entirely, which tells the reader of a log that
// none was set.
TEST(StartCommandLogLine, MasksOnlyNonEmptyPasswords) {
    struct Case {
        const char* what;
        std::string server_pwd, admin_pwd;
        std::string expected_tail;
    };
    const Case cases[] = {
        {"both empty", "", "", "?RCONPort=9999 -WinLiveMaxPlayers"},
        {"both set, different lengths", "x", "a-much-longer-one",
         "?RCONEnabled=True?RCONPort=9999?ServerPassword=********?ServerAdminPassword=******** -Win"},
        {"only admin", "", "secret", "?RCONPort=9999?ServerAdminPassword=******** -Win"},
        {"a blank keeps its quotes", "a b", "", "?RCONPort=9999?ServerPassword=\"********\" -Win"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        auto c = DEFAULT_CONFIG;
        c.server_password = t.server_pwd;
        c.admin_password = t.admin_pwd;
        const std::string log = server::start_command_log_line(c, {}, exe);
        EXPECT_NE(log.find(t.expected_tail), std::string::npos) << log;
        // Searched together with its key, because a password as short as x also occurs in the
        // program path.
        if (!t.server_pwd.empty()) {
            EXPECT_EQ(log.find("?ServerPassword=" + t.server_pwd), std::string::npos);
        }
        // The guard is needed: searching for an empty string succeeds at position 0, and the check
        // would fail for a form without an admin password.
        if (!t.admin_pwd.empty()) {
            EXPECT_EQ(log.find(t.admin_pwd), std::string::npos);
        }
        // The real line carries the passwords themselves.
        const auto read = server::read_engine_command_line(server::start_command_line(c, {}, exe));
        EXPECT_EQ(read.option("ServerPassword").value_or(""), t.server_pwd);
        EXPECT_EQ(read.option("ServerAdminPassword").value_or(""), t.admin_pwd);
    }
}

// Cleaning turns the full-width comma into a plain one and trims blanks, tabs and U+3000 around
// each id. It changes nothing else, so that start_refusal can still see and name what is wrong,
// such as an empty id or a blank inside one.
TEST(StartCommandLine, ModIdsTypedWithAChineseCommaOrBlanksReachTheServerCleaned) {
    struct Case {
        const char* what;
        std::string typed, sent;
    };
    // The broken-byte case guards the search for the full-width comma, which is EF BC 8C in UTF-8.
    // A lone EF must not be taken for it or swallow the comma that follows.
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
        EXPECT_EQ(server::clean_mod_ids(t.typed), t.sent) << t.what;
    }
    auto c = DEFAULT_CONFIG;
    c.mods = "123， 456";
    const std::string line = server::start_command_line(c, {}, exe);
    // 13 is the length of "-mods=123,456". The mods are the last part here because no extras are
    // given.
    EXPECT_EQ(line.substr(line.size() - 13), "-mods=123,456") << line;
}

// Every case changes the full form, so a refusal comes from the one field that was touched. The
// exact message is compared, since it has to tell the user which field and which character to
// correct.
TEST(StartRefusal, WhatCannotPassIntactIsRefusedNamingFieldAndCharacter) {
    struct Case {
        const char* what;
        void (*change)(LauncherConfig&, LaunchExtras&);
        std::string message;  // empty: not refused
    };
    // Port clashes play against the form's own 7777, 27015 and 27020. They are compared as
    // numbers, so 07777 equals 7777. The range ends are tried on both sides: 0 and 65536 are
    // refused, 65535 passes. A question mark separates the map's options and is refused there, but
    // passes in the cluster folder and the extra arguments, which are written as switches.
    // Switches the tool writes itself are matched by whole name without regard to case:
    // -NOBATTLEYE is refused, -NoBattlEyeLog passes.
    const Case cases[] = {
        {"the full form passes", [](LauncherConfig&, LaunchExtras&) {}, ""},
        {"a quote in the session name", [](LauncherConfig& c, LaunchExtras&) { c.session_name = "a\"b"; },
         "无法启动服务器：服务器名称中不能有双引号 \""},
        {"a question mark in the session name", [](LauncherConfig& c, LaunchExtras&) { c.session_name = "谁?"; },
         "无法启动服务器：服务器名称中不能有问号 ?"},
        {"a tab in the session name", [](LauncherConfig& c, LaunchExtras&) { c.session_name = "a\tb"; },
         "无法启动服务器：服务器名称中不能有控制字符 U+0009"},
        {"a quote in the server password", [](LauncherConfig& c, LaunchExtras&) { c.server_password = "p\"w"; },
         "无法启动服务器：服务器密码中不能有双引号 \""},
        {"a question mark in the server password",
         [](LauncherConfig& c, LaunchExtras&) { c.server_password = "p?w"; },
         "无法启动服务器：服务器密码中不能有问号 ?"},
        {"a line feed in the server password", [](LauncherConfig& c, LaunchExtras&) { c.server_password = "p\nw"; },
         "无法启动服务器：服务器密码中不能有控制字符 U+000A"},
        {"a quote in the admin password", [](LauncherConfig& c, LaunchExtras&) { c.admin_password = "ad\"min"; },
         "无法启动服务器：管理员密码中不能有双引号 \""},
        {"a question mark in the admin password", [](LauncherConfig& c, LaunchExtras&) { c.admin_password = "?"; },
         "无法启动服务器：管理员密码中不能有问号 ?"},
        {"DEL in the admin password", [](LauncherConfig& c, LaunchExtras&) { c.admin_password = "a\x7F"; },
         "无法启动服务器：管理员密码中不能有控制字符 U+007F"},
        {"a blank in the map", [](LauncherConfig& c, LaunchExtras&) { c.map = "The Island"; },
         "无法启动服务器：地图中不能有空格"},
        {"a port with letters", [](LauncherConfig& c, LaunchExtras&) { c.port = "77a"; },
         "无法启动服务器：游戏端口Port“77a”不是 1 到 65535 之间的整数"},
        {"a port with a blank before it", [](LauncherConfig& c, LaunchExtras&) { c.query_port = " 1"; },
         "无法启动服务器：查询QueryPort“ 1”不是 1 到 65535 之间的整数"},
        {"an empty RCON port", [](LauncherConfig& c, LaunchExtras&) { c.rcon_port = ""; },
         "无法启动服务器：RCONPort“”不是 1 到 65535 之间的整数"},
        {"port 0", [](LauncherConfig& c, LaunchExtras&) { c.port = "0"; },
         "无法启动服务器：游戏端口Port“0”不是 1 到 65535 之间的整数"},
        {"port 65536", [](LauncherConfig& c, LaunchExtras&) { c.rcon_port = "65536"; },
         "无法启动服务器：RCONPort“65536”不是 1 到 65535 之间的整数"},
        {"port 65535 passes", [](LauncherConfig& c, LaunchExtras&) { c.rcon_port = "65535"; }, ""},
        {"a negative port", [](LauncherConfig& c, LaunchExtras&) { c.port = "-7777"; },
         "无法启动服务器：游戏端口Port“-7777”不是 1 到 65535 之间的整数"},
        {"game and query port equal", [](LauncherConfig& c, LaunchExtras&) { c.query_port = "7777"; },
         "无法启动服务器：游戏端口Port和查询QueryPort不能相同（都是 7777）"},
        {"query and RCON port equal", [](LauncherConfig& c, LaunchExtras&) { c.rcon_port = "27015"; },
         "无法启动服务器：查询QueryPort和RCONPort不能相同（都是 27015）"},
        {"equal by number, not by spelling", [](LauncherConfig& c, LaunchExtras&) { c.rcon_port = "07777"; },
         "无法启动服务器：游戏端口Port和RCONPort不能相同（都是 7777）"},
        {"player limit 0", [](LauncherConfig& c, LaunchExtras&) { c.max_players = "0"; },
         "无法启动服务器：最大人数“0”不是正整数"},
        {"player limit with letters", [](LauncherConfig& c, LaunchExtras&) { c.max_players = "40人"; },
         "无法启动服务器：最大人数“40人”不是正整数"},
        {"player limit empty passes", [](LauncherConfig& c, LaunchExtras&) { c.max_players = ""; }, ""},
        {"a mod id with a letter", [](LauncherConfig& c, LaunchExtras&) { c.mods = "928102,93187x"; },
         "无法启动服务器：Mods 中的“93187x”不是模组ID（只能是数字）"},
        {"a mod id with a blank inside", [](LauncherConfig& c, LaunchExtras&) { c.mods = "12 34"; },
         "无法启动服务器：Mods 中的“12 34”不是模组ID（只能是数字）"},
        {"an enumeration comma", [](LauncherConfig& c, LaunchExtras&) { c.mods = "1、2"; },
         "无法启动服务器：Mods 中的“1、2”不是模组ID（只能是数字）"},
        {"an empty mod id", [](LauncherConfig& c, LaunchExtras&) { c.mods = "1,,2"; },
         "无法启动服务器：Mods 中有空的模组ID（多余的逗号）"},
        {"Chinese commas and blanks pass once cleaned", [](LauncherConfig& c, LaunchExtras&) { c.mods = " 1， 2 "; },
         ""},
        {"a quote in the cluster id", [](LauncherConfig&, LaunchExtras& x) { x.cluster_id = "a\"b"; },
         "无法启动服务器：集群ID中不能有双引号 \""},
        {"a quote in the cluster folder", [](LauncherConfig&, LaunchExtras& x) { x.cluster_dir = "C:\\\"x"; },
         "无法启动服务器：集群目录中不能有双引号 \""},
        {"a question mark in the cluster folder passes", [](LauncherConfig&, LaunchExtras& x) { x.cluster_dir = "C:\\?"; },
         ""},
        {"a line feed in the extra arguments", [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-a\n-b"; },
         "无法启动服务器：额外启动参数中不能有控制字符 U+000A"},
        {"-mods again", [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-exclusivejoin -mods=5"; },
         "无法启动服务器：额外启动参数中的 -mods 由本工具写入（-mods），请删去它，在对应的栏中填写"},
        {"-WinLiveMaxPlayers in other letter case, without =",
         [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-winlivemaxplayers 10"; },
         "无法启动服务器：额外启动参数中的 -winlivemaxplayers 由本工具写入（-WinLiveMaxPlayers），请删去它，在对应的栏中填写"},
        {"-clusterid again", [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-clusterid=x"; },
         "无法启动服务器：额外启动参数中的 -clusterid 由本工具写入（-clusterid），请删去它，在对应的栏中填写"},
        {"-ClusterDirOverride again",
         [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-ClusterDirOverride=\"C:\\c\""; },
         "无法启动服务器：额外启动参数中的 -ClusterDirOverride 由本工具写入（-ClusterDirOverride），请删去它，在对应的栏中填写"},
        {"-NoBattlEye again", [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-NOBATTLEYE"; },
         "无法启动服务器：额外启动参数中的 -NOBATTLEYE 由本工具写入（-NoBattlEye），请删去它，在对应的栏中填写"},
        {"a longer switch that only starts alike passes",
         [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-modsX=1 -NoBattlEyeLog"; }, ""},
        {"quotes and question marks in the extra arguments pass",
         [](LauncherConfig&, LaunchExtras& x) { x.extra_args = "-culture=zh -x=\"a?b\""; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LauncherConfig config = full_form();
        LaunchExtras extras = full_extras();
        c.change(config, extras);
        const auto refusal = server::start_refusal(config, extras);
        // A form that isn't refused gives no value, which becomes the empty text that marks a
        // passing case in the table.
        EXPECT_EQ(refusal.value_or(""), c.message);
    }
}

// Meant for reading, not for running: the path with a blank gets no quotes, so the parts can't be
// told apart again. The empty last argument still gets its separator, which is why the result ends
// with a blank.
TEST(LogForm, JoinsWithSingleBlanksAsIs) {
    EXPECT_EQ(server::log_form({"C:\\a b\\steamcmd.exe", "+login", "anonymous", ""}),
              "C:\\a b\\steamcmd.exe +login anonymous ");
}

}  // namespace
