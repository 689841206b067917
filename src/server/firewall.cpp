/*
 * Turns the launcher's settings into a rule name and netsh argument lists, and says why settings
 * cannot make a rule. It runs nothing itself. The argument builders check nothing, so
 * firewall_refusal has to pass first.
 */
#include "server/firewall.h"

#include <charconv>

#include "core/unicode_space.h"

namespace server {

namespace {

std::string refused(const std::string& why) { return "无法添加防火墙规则：" + why; }

}  // namespace

std::string firewall_rule_name(const std::string& session_name) { return "Quorvane " + session_name; }

std::optional<std::string> firewall_refusal(const core::LauncherConfig& config) {
    // Trimming serves this test only; the rule name keeps the session name's blanks as written.
    if (core::trim_unicode_space(config.session_name).empty())
        return refused("服务器名称为空，规则以服务器名称命名");
    for (const char ch : config.session_name) {
        // As unsigned, the bytes of UTF-8 text beyond ASCII are not negative and pass the control
        // character test.
        const auto c = static_cast<unsigned char>(ch);
        // Neither reaches netsh intact inside one argument of its command line.
        if (c == '"') return refused("服务器名称中不能有双引号 \"");
        if (c < 0x20 || c == 0x7F) return refused("服务器名称中不能有控制字符");
    }
    const std::string& port = config.port;
    unsigned long n = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    // Parsing must reach the end of the text, so "7777 " is refused.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535)
        return refused("游戏端口Port“" + port + "”不是 1 到 65535 之间的整数");
    return std::nullopt;
}

std::vector<std::string> firewall_show_args(const std::string& rule_name) {
    return {"netsh", "advfirewall", "firewall", "show", "rule", "name=" + rule_name};
}

std::vector<std::string> firewall_add_args(const std::string& rule_name, const std::string& server_exe,
                                           const std::string& game_port) {
    return {"netsh",         "advfirewall",  "firewall",     "add",
            "rule",          "name=" + rule_name, "dir=in", "action=allow",
            "program=" + server_exe, "protocol=UDP", "localport=" + game_port};
}

}  // namespace server
