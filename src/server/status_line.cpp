/*
 * Turns a status snapshot into one line by appending a segment for each detail that is set, in
 * fixed order.
 */
#include "server/status_line.h"

#include "platform/text.h"

namespace server {
namespace {

std::string two_digits(long long n) {
    std::string text(n < 10 ? "0" : "");
    text += platform::decimal(n);
    return text;
}

std::string uptime_text(long long seconds) {
    if (seconds < 0) seconds = 0;
    // Hours are neither padded nor wrapped at a day: 3725 s gives 1:02:05, 90000 s gives 25:00:00.
    return platform::decimal(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

}  // namespace

std::string status_text(const std::optional<ServerStatus>& status) {
    if (!status) return "服务器状态：未运行";
    std::string line = std::string(status->joinable ? "服务器状态：可加入" : "服务器状态：启动中…") + " · PID " + platform::decimal(static_cast<long long>(status->pid));
    if (status->seconds_running) line += " · 已运行 " + uptime_text(*status->seconds_running);
    if (status->players) line += " · 在线玩家 " + platform::decimal(*status->players);
    if (status->no_console) line += " · RCON 未启用";
    // Stopping wins when both flags are set, so the line never shows two transitions at once.
    if (status->stopping) line += " · 正在停止...";
    else if (status->starting) line += " · 正在启动...";
    return line;
}

}  // namespace server
