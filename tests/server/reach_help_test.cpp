/*
 * Checks the numbered help text built from a ReachFacts value. One test fixes the complete text
 * for a base set of facts; the other starts from the same base, changes one fact per row and looks
 * for the passage that must appear and, where given, the one that must vanish. A change of wording
 * can therefore touch both tests.
 */
#include "server/reach_help.h"

#include <gtest/gtest.h>

namespace {

using server::FirewallOutcome;
using server::PortFinding;

// The base has no password, firewall outcome or port check set, so the text falls back to its “not
// yet” lines. The second address has an empty second string and must be printed without brackets.
server::ReachFacts facts() {
    server::ReachFacts f;
    f.addresses = {{"192.168.1.20", "以太网"}, {"10.0.0.5", ""}};
    f.session_name = "我的 服务器";
    f.game_port = "7777";
    return f;
}

TEST(ReachHelp, TheWholeTextForAServerWithoutPasswordBeforeAnyCheck) {
    EXPECT_EQ(server::reach_help_text(facts()),
              "玩家找不到服务器？请逐项检查：\n\n"
              "1. 本机的 IPv4 地址\n"
              "   192.168.1.20（以太网）\n"
              "   10.0.0.5\n"
              "   同一局域网的玩家可直接连接这个地址；外网玩家经路由器的公网地址连接。\n\n"
              "2. 路由器端口转发\n"
              "   在路由器中把 UDP 端口 7777 转发到本机的上述地址。只需转发游戏端口（UDP）：\n"
              "   查询端口不用于本游戏的服务器列表，无需转发；RCON 端口只供本机使用，不要转发。\n\n"
              "3. Windows 防火墙\n"
              "   点击“放行防火墙”，为服务器程序放行 UDP 端口 7777 的入站连接（RCON 端口不放行）。\n"
              "   上次结果：尚未执行\n\n"
              "4. 游戏内的筛选\n"
              "   在游戏的服务器列表中选择非官方服务器，并打开“显示玩家服务器”（Show Player Servers）。\n"
              "   按服务器名称“我的 服务器”搜索。\n\n"
              "5. 证书\n"
              "   服务器经 Amazon 的云服务取得模组信息；系统缺少根证书时日志中会出现 serverUnreachable，"
              "请点击“安装证书”。\n\n"
              "6. 启动需要时间\n"
              "   服务器启动要几分钟；日志 ShooterGame.log 中出现 “Server has completed startup and is now "
              "advertising for join.” 后玩家才能加入。\n\n"
              "7. 启动前的端口检查\n"
              "   尚未检查（点击“启动”时检查）\n");
}

TEST(ReachHelp, EachFactChangesItsOwnPart) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so a row cannot depend on
        // local state.
        void (*change)(server::ReachFacts&);
        std::string shown;    // a passage the text holds
        std::string dropped;  // one it no longer holds; empty for none
    };
    // The unreadable row keeps both addresses in place, so it proves that the error takes
    // precedence over them. The absence of 7777 in the port row proves that the forwarding and the
    // firewall sections both follow the changed port.
    const Case cases[] = {
        {"no address", [](server::ReachFacts& f) { f.addresses.clear(); },
         "1. 本机的 IPv4 地址\n   没有找到已连接网络的 IPv4 地址。\n", "192.168.1.20"},
        {"addresses unreadable", [](server::ReachFacts& f) { f.addresses_error = "拒绝访问。"; },
         "1. 本机的 IPv4 地址\n   无法读取本机地址：拒绝访问。\n", "192.168.1.20"},
        {"another game port", [](server::ReachFacts& f) { f.game_port = "7790"; },
         "把 UDP 端口 7790 转发", "7777"},
        {"a server password", [](server::ReachFacts& f) { f.server_password = true; },
         "（Show Player Servers）；本服务器设有密码，还要打开显示有密码的服务器的筛选，加入时输入服务器密码。\n", ""},
        {"the firewall's last outcome",
         [](server::ReachFacts& f) { f.firewall = FirewallOutcome{FirewallOutcome::Kind::declined, "未能添加：被拒绝"}; },
         "   上次结果：未能添加：被拒绝\n", "尚未执行"},
        {"the last start's port check",
         [](server::ReachFacts& f) {
             f.port_check = {{PortFinding::Port::game, 7777, PortFinding::State::held, 42, "x.exe"},
                             {PortFinding::Port::rcon, 27020, PortFinding::State::free}};
         },
         "7. 启动前的端口检查\n   游戏端口 7777（UDP）已被另一个程序占用：x.exe（PID 42）\n"
         "   RCON 端口 27020（TCP）未被占用\n",
         "尚未检查"},
    };
    for (const Case& c : cases) {
        server::ReachFacts f = facts();
        c.change(f);
        const std::string text = server::reach_help_text(f);
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.what << "\n" << text;
        // find with an empty string returns 0, not npos, so a row with nothing to drop would fail
        // without this guard.
        if (!c.dropped.empty()) {
            EXPECT_EQ(text.find(c.dropped), std::string::npos) << c.what << "\n" << text;
        }
    }
}

}  // namespace
