/*
 * Checks the Chinese sentences that describe a port's state, comparing whole strings so that
 * wording, punctuation and protocol are fixed together. The first test turns a table of
 * hand-written findings into text; the second checks the longer start messages, which carry the
 * same kind of finding sentence followed by advice.
 */
#include "server/port_check.h"

#include <gtest/gtest.h>

namespace {

using server::PortFinding;
using State = PortFinding::State;
using Port = PortFinding::Port;

TEST(PortCheck, EachFindingIsSaidAsTheUserReadsIt) {
    struct Case {
        const char* what;
        PortFinding finding;
        std::string text;
    };
    // Members a row leaves out take their defaults, which is why the unnamed row can expect PID 0
    // without giving one. The last row carries an error text like the row before it, yet PID 4
    // must read as the Windows system and the error must not show.
    const Case cases[] = {
        {"free", {Port::game, 7777, State::free}, "游戏端口 7777（UDP）未被占用"},
        {"the table could not be read", {Port::game, 7777, State::unknown, 0, "", "拒绝访问。"},
         "无法检查游戏端口 7777（UDP）是否被占用：拒绝访问。"},
        {"no owner named", {Port::rcon, 27020, State::unnamed}, "RCON 端口 27020（TCP）已被占用，但系统没有说明是哪个程序（PID 0）"},
        {"our own server", {Port::game, 7777, State::ours, 1234, "ArkAscendedServer.exe"},
         "游戏端口 7777（UDP）正由本安装的服务器使用（PID 1234）"},
        {"another program by name", {Port::game, 7777, State::held, 1234, "ShooterGame.exe"},
         "游戏端口 7777（UDP）已被另一个程序占用：ShooterGame.exe（PID 1234）"},
        {"a program whose name cannot be read", {Port::rcon, 27020, State::held, 88, "", "拒绝访问。"},
         "RCON 端口 27020（TCP）已被另一个程序占用：PID 88 的程序（无法读取程序名称：拒绝访问。）"},
        {"the system's own process", {Port::game, 7777, State::held, 4, "", "参数错误。"},
         "游戏端口 7777（UDP）已被另一个程序占用：Windows 系统（PID 4）"},
    };
    for (const Case& c : cases) EXPECT_EQ(server::finding_text(c.finding), c.text) << c.what;
}

TEST(PortCheck, TheRefusalSaysWhatToDoAndTheUnnamedHolderThatTheStartGoesAhead) {
    EXPECT_EQ(server::port_taken_refusal({Port::game, 7777, State::held, 1234, "ShooterGame.exe"}),
              "无法启动服务器：游戏端口 7777（UDP）已被另一个程序占用：ShooterGame.exe（PID 1234）。\n"
              "请关闭该程序，或在表单中换一个游戏端口。");
    EXPECT_EQ(server::port_taken_refusal({Port::rcon, 27020, State::held, 1234, "x.exe"}),
              "无法启动服务器：RCON 端口 27020（TCP）已被另一个程序占用：x.exe（PID 1234）。\n"
              "请关闭该程序，或在表单中换一个 RCON 端口。");
    EXPECT_EQ(server::unnamed_holder_note({Port::game, 7777, State::unnamed}),
              "游戏端口 7777（UDP）已被占用，但系统没有说明是哪个程序（PID 0）；仍然启动。"
              "服务器若无法使用该端口，请找到并关闭占用它的程序，或换一个端口。");
}

}  // namespace
