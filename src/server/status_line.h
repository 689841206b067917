// The text of the server's status line on the server settings tab.
#pragma once

#include <optional>
#include <string>

namespace server {

struct ServerStatus {
    unsigned long pid = 0;
    std::optional<long long> seconds_running;  // unknown: not shown
    std::optional<int> players;                // while the console answers
    bool stopping = false;
    bool no_console = false;  // started without an admin password
    bool starting = false;  // a restart's server, until its console answers
    bool joinable = false;  // its log has said that players can join
};

// "服务器状态：未运行" without a running server, otherwise
// "服务器状态：启动中… · PID N · 已运行 H:MM:SS" until its log has said that
// players can join, then "服务器状态：可加入 · PID N · 已运行 H:MM:SS"; with " · 在线玩家 N" and
// " · 正在停止..." or " · 正在启动..." when known, and " · RCON 未启用" for a server
// without an admin password.
std::string status_text(const std::optional<ServerStatus>& status);

}  // namespace server
