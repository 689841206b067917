// "放行防火墙" against a stand-in netsh in the system folder (Wine only),
// which keeps the rules it was given and answers as the test chooses.
#include "server/firewall.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using Kind = server::FirewallOutcome::Kind;
using Args = std::vector<std::string>;

class Firewall : public ServerTestEnv {
protected:
    void SetUp() override {
        ServerTestEnv::SetUp();
        if (!netsh.active()) GTEST_SKIP() << "stand-ins replace system programs only under Wine";
        // As the tool usually runs: without administrator rights.
        platform::set_elevated_for_test(false);
        // The rule names the server program, so the handler refuses to go on unless the file
        // exists.
        ASSERT_TRUE(install_helper("ArkAscendedServer.exe", paths().server_exe));
        config.session_name = "我的 服务器";
        config.port = "7777";
        config.rcon_port = "27020";
    }
    void TearDown() override {
        // Takes the override back, so that a later test does not inherit the rights chosen here.
        platform::set_elevated_for_test(std::nullopt);
        ServerTestEnv::TearDown();
    }
    // The handler, and the event loop until it is done.
    server::FirewallOutcome allow(server::Firewall& firewall) {
        std::optional<server::FirewallOutcome> got;
        firewall.allow_game_port(config, [&](const server::FirewallOutcome& o) { got = o; });
        EXPECT_TRUE(platform::pump_until([&] { return got.has_value(); }, std::chrono::seconds(60)));
        // On a timeout the check above has already failed. The default outcome only avoids reading
        // an empty optional.
        return got.value_or(server::FirewallOutcome{});
    }
    // The first argument is the program as it was called, which shows whether netsh was started
    // directly or through the elevation prompt.
    std::vector<Args> runs() const {
        std::vector<Args> out;
        for (const auto& r : read_records(records.path(), "netsh")) out.push_back(r.argv);
        return out;
    }
    void seed_rule(const std::string& name) {
        // CREATE_ALWAYS empties the file first, so afterwards the given rule is the only one
        // there.
        HANDLE h = CreateFileW(w(records / "netsh-rules.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const std::string line = name + "\n";
        DWORD wrote = 0;
        WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
        CloseHandle(h);
    }
    Args show() const { return {"netsh", "advfirewall", "firewall", "show", "rule", "name=" + rule}; }
    // The program is a parameter because it is the one thing that differs between the two ways of
    // starting netsh. Only the game port 7777 appears, never the RCON port from SetUp.
    Args add(const std::string& program = "netsh") const {
        return {program,  "advfirewall",  "firewall", "add", "rule", "name=" + rule, "dir=in", "action=allow",
                "program=" + paths().server_exe, "protocol=UDP", "localport=7777"};
    }

    SystemStandIn netsh{"netsh.exe"};
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    // Has to follow config.session_name from SetUp, with the fixed word and a blank in front.
    const std::string rule = "Quorvane 我的 服务器";
};

TEST_F(Firewall, EachOutcomeIsLoggedAsItHappenedAndOnlyTheGamePortIsOpened) {
    // Through the elevation prompt the shell names netsh by its path.
    const std::string system_netsh = platform::system_program("netsh.exe");
    struct Case {
        const char* what;
        bool rule_there;
        bool elevated;
        const char* add_mode;
        Kind kind;
        std::string line;
        // A successful add takes three runs: look for the rule, add it, look again. The second
        // look is needed because netsh can report success without the rule being there, as the
        // "unsaved" case shows.
        std::vector<Args> runs;
    };
    const std::string not_added = "未能添加防火墙规则“" + rule + "”：";
    const std::string added = "已添加防火墙规则“" + rule + "”：允许服务器程序接收 UDP 端口 7777 的入站连接（RCON 端口不放行）";
    const Case cases[] = {
        {"added through the elevation prompt", false, false, "ok", Kind::added, added,
         {show(), add(system_netsh), show()}},
        {"added by a tool that runs elevated", false, true, "ok", Kind::added, added, {show(), add(), show()}},
        {"there already: nothing is added", true, false, "ok", Kind::already_there,
         "防火墙规则“" + rule + "”已存在，未重复添加（只按名称查找）", {show()}},
        {"refused through the elevation prompt: only the exit code is known", false, false, "denied", Kind::refused,
         not_added + "以管理员身份运行的 netsh 退出代码 1", {show(), add(system_netsh)}},
        {"refused to a tool that runs elevated: netsh's words", false, true, "denied", Kind::refused,
         not_added + "netsh 退出代码 1：The requested operation requires elevation (Run as administrator).",
         {show(), add()}},
        {"said to be added but not there", false, false, "unsaved", Kind::failed,
         "netsh 报告成功，但随后找不到防火墙规则“" + rule + "”，未能添加", {show(), add(system_netsh), show()}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the log, the rules and the run records are cleared each
        // time. A rule left by the first case would turn the second into "already there".
        log.clear();
        DeleteFileW(w(records / "netsh-rules.txt").c_str());
        for (const auto& r : read_records(records.path(), "netsh"))
            DeleteFileW(w(records / ("netsh-" + platform::decimal(r.pid) + ".rec")).c_str());
        if (c.rule_there) seed_rule(rule);
        // Decides the way the add is started: elevated, netsh runs directly and its output can be
        // quoted; otherwise it goes through the prompt and only the exit code is known.
        platform::set_elevated_for_test(c.elevated);
        ScopedEnv mode("QUORVANE_NETSH_ADD", c.add_mode);
        server::Firewall firewall(paths(), logger);
        const auto outcome = allow(firewall);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.text, c.line) << c.what;
        // The whole log is compared, so a second line for the same outcome would fail as well.
        EXPECT_EQ(log, std::vector<std::string>{c.line}) << c.what;
        EXPECT_EQ(runs(), c.runs) << c.what;
        ASSERT_TRUE(firewall.last_outcome()) << c.what;
        EXPECT_EQ(firewall.last_outcome()->text, c.line) << c.what;
    }
}

TEST_F(Firewall, ADeclinedPromptAddsNothingAndSaysSo) {
    Args asked;
    std::string program;
    // The third argument takes the place of the start through the prompt. It notes what would have
    // been run and starts nothing.
    server::Firewall firewall(paths(), logger, [&](const std::string& p, const Args& args) {
        program = p;
        asked = args;
        // 1223 is the Windows error for an operation the user cancelled, which is how a declined
        // prompt comes back.
        return platform::Result<unsigned long>(platform::system_error(1223));
    });
    const auto outcome = allow(firewall);
    const std::string line = "未能添加防火墙规则“" + rule + "”：管理员权限的确认被拒绝";
    EXPECT_EQ(outcome.kind, Kind::declined);
    EXPECT_EQ(log, std::vector<std::string>{line});
    EXPECT_EQ(program, platform::system_program("netsh.exe"));
    // The argument list still begins with plain "netsh"; the full path is passed separately as the
    // program.
    EXPECT_EQ(asked, add());
    EXPECT_EQ(runs(), std::vector<Args>{show()}) << "only the look for the rule ran";
}

TEST_F(Firewall, ANetshThatCannotBeRunIsTheSystemsErrorAndNothingIsAdded) {
    ASSERT_TRUE(netsh.remove());
    server::Firewall firewall(paths(), logger);
    const auto outcome = allow(firewall);
    EXPECT_EQ(outcome.kind, Kind::failed);
    // Error 2 is the system's code for a file that was not found, here the removed netsh.
    EXPECT_EQ(log, std::vector<std::string>{"无法运行 netsh：" + platform::error_text(2)});
}

TEST_F(Firewall, EveryNameThatCanPassArrivesAsOneArgument) {
    // Names that break careless quoting: a backslash at the end can escape the closing quote, "="
    // also separates netsh's own parameters, and blanks at the edges are easily trimmed.
    for (const std::string session : {"back\\slash\\", "a=b ?x", "  空格  "}) {
        config.session_name = session;
        server::Firewall firewall(paths(), logger);
        const auto outcome = allow(firewall);
        EXPECT_EQ(outcome.kind, Kind::added) << session << ": " << outcome.text;
        const auto all = runs();
        ASSERT_FALSE(all.empty());
        // The last run is the look after the add: netsh, advfirewall, firewall, show, rule and the
        // name make six. A name split at its blanks would give more.
        ASSERT_EQ(all.back().size(), 6u) << session;
        EXPECT_EQ(all.back()[5], "name=Quorvane " + session);
    }
}

TEST_F(Firewall, SettingsThatMakeNoRuleAreRefusedAndNetshNeverRuns) {
    struct Case {
        const char* what;
        std::string session;
        std::string port;
        std::string line;
    };
    const Case cases[] = {
        {"no name", "", "7777", "无法添加防火墙规则：服务器名称为空，规则以服务器名称命名"},
        {"blanks only", " \xE3\x80\x80 ", "7777", "无法添加防火墙规则：服务器名称为空，规则以服务器名称命名"},
        {"a double quote", "say \"hi\"", "7777", "无法添加防火墙规则：服务器名称中不能有双引号 \""},
        {"a tab", "a\tb", "7777", "无法添加防火墙规则：服务器名称中不能有控制字符"},
        {"no port", "x", "", "无法添加防火墙规则：游戏端口Port“”不是 1 到 65535 之间的整数"},
        {"a port too high", "x", "70000", "无法添加防火墙规则：游戏端口Port“70000”不是 1 到 65535 之间的整数"},
    };
    for (const Case& c : cases) {
        log.clear();
        config.session_name = c.session;
        config.port = c.port;
        server::Firewall firewall(paths(), logger);
        const auto outcome = allow(firewall);
        EXPECT_EQ(outcome.kind, Kind::invalid) << c.what;
        // The reason is logged with the offending value in it, so an empty port shows as an empty
        // pair of quotes.
        EXPECT_EQ(log, std::vector<std::string>{c.line}) << c.what;
    }
    // Nor without the server program: the rule names it.
    log.clear();
    config = core::DEFAULT_CONFIG;
    DeleteFileW(w(paths().server_exe).c_str());
    server::Firewall firewall(paths(), logger);
    EXPECT_EQ(allow(firewall).kind, Kind::invalid);
    EXPECT_EQ(log, std::vector<std::string>{"无法添加防火墙规则：未找到服务器程序：" + paths().server_exe +
                                            "\n请先点击“下载/更新”下载服务器。"});
    // The records are not cleared in this test, so this covers the cases of the table as well as
    // the missing server program.
    EXPECT_TRUE(runs().empty());
}

TEST_F(Firewall, NetshRunsOffTheInterfaceThreadAndASecondPressMeanwhileIsRefused) {
    server::Firewall firewall(paths(), logger);
    std::optional<server::FirewallOutcome> first, second;
    firewall.allow_game_port(config, [&](const server::FirewallOutcome& o) { first = o; });
    // The result is delivered by the event loop, so nothing can have arrived before the loop has
    // turned, however fast netsh is.
    EXPECT_FALSE(first) << "done before the event loop turned";
    firewall.allow_game_port(config, [&](const server::FirewallOutcome& o) { second = o; });
    // The refusal is delivered within the call itself, so no pumping is needed here.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, Kind::busy);
    ASSERT_TRUE(platform::pump_until([&] { return first.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(first->kind, Kind::added);
    // The refusal is logged while the first run is still under way, so its line comes before the
    // one for the added rule.
    EXPECT_EQ(log.front(), "正在添加防火墙规则，请稍候");
    EXPECT_EQ(runs().size(), 3u) << "show, add, show: once";
}

}  // namespace
