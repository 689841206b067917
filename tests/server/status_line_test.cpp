/*
 * Checks the one-line server status as a pure mapping from an optional ServerStatus to text. No
 * process or clock is involved; each case fills in a status by hand and expects the exact line, in
 * which unknown parts are left out.
 */
#include "server/status_line.h"

#include <gtest/gtest.h>

namespace {

using server::ServerStatus;

TEST(StatusLine, ShowsWhatIsKnownOfTheServer) {
    struct Case {
        const char* what;
        // An empty optional means no server at all. The cases without field names rely on the
        // order of the members in ServerStatus, so reordering those would change what they test.
        std::optional<ServerStatus> status;
        const char* text;
    } cases[] = {
        {"nothing runs", std::nullopt, "服务器状态：未运行"},
        {"just started, console silent", ServerStatus{4242, 0, std::nullopt, false},
         "服务器状态：启动中… · PID 4242 · 已运行 0:00:00"},
        {"its log said players can join", ServerStatus{.pid = 4242, .seconds_running = 95, .joinable = true},
         "服务器状态：可加入 · PID 4242 · 已运行 0:01:35"},
        {"minutes and seconds padded", ServerStatus{.pid = 7, .seconds_running = 3 * 60 + 5, .players = 0, .joinable = true},
         "服务器状态：可加入 · PID 7 · 已运行 0:03:05 · 在线玩家 0"},
        {"hours beyond a day",
         ServerStatus{.pid = 7, .seconds_running = 27 * 3600 + 59 * 60 + 59, .players = 12, .joinable = true},
         "服务器状态：可加入 · PID 7 · 已运行 27:59:59 · 在线玩家 12"},
        {"players while still starting", ServerStatus{7, 3 * 60 + 5, 2, false},
         "服务器状态：启动中… · PID 7 · 已运行 0:03:05 · 在线玩家 2"},
        {"start time unknown", ServerStatus{.pid = 7, .players = 3, .joinable = true},
         "服务器状态：可加入 · PID 7 · 在线玩家 3"},
        {"a clock set back", ServerStatus{7, -5, std::nullopt, false}, "服务器状态：启动中… · PID 7 · 已运行 0:00:00"},
        {"while it stops", ServerStatus{.pid = 7, .seconds_running = 61, .stopping = true, .joinable = true},
         "服务器状态：可加入 · PID 7 · 已运行 0:01:01 · 正在停止..."},
        {"started without an admin password", ServerStatus{7, 61, std::nullopt, false, true},
         "服务器状态：启动中… · PID 7 · 已运行 0:01:01 · RCON 未启用"},
        {"a restart's server until its console answers", ServerStatus{7, 2, std::nullopt, false, false, true},
         "服务器状态：启动中… · PID 7 · 已运行 0:00:02 · 正在启动..."},
        {"a stop has the last word", ServerStatus{7, 2, std::nullopt, true, false, true},
         "服务器状态：启动中… · PID 7 · 已运行 0:00:02 · 正在停止..."},
    };
    // The hours are not wrapped into days: 27 * 3600 + 59 * 60 + 59 = 100799 s reads 27:59:59. A
    // negative time, -5, is shown as 0:00:00. An unknown player count leaves its part out, whereas
    // a known 0 is printed.
    for (const auto& c : cases) EXPECT_EQ(server::status_text(c.status), c.text) << c.what;
}

}  // namespace
