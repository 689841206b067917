#include "server/launch_command.h"

#include <charconv>

#include "platform/text.h"
#include "core/unicode_space.h"
#include "server/engine_command_line.h"

namespace server {
namespace {

// A value in plain double quotes only when it holds a blank: the form hosts
// use for a name with blanks, and the one that arrives intact whether or not
// the server removes quotes from that option.
std::string value_text(const std::string& value, std::string_view shown) {
    if (value.find(' ') == std::string::npos) return std::string(shown);
    return "\"" + std::string(shown) + "\"";
}

// A backslash just before the closing quote would escape that quote for a
// reader that unescapes quoted switch values, so the folder loses its
// trailing separators (a drive's root becomes "D:\.", the same folder).
std::string cluster_folder(std::string dir) {
    bool stripped = false;
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) {
        dir.pop_back();
        stripped = true;
    }
    if (stripped && dir.size() == 2 && dir[1] == ':') dir += "\\.";
    return dir;
}

std::string build(const core::LauncherConfig& c, const core::LaunchExtras& x, const std::string& exe, bool mask) {
    auto password = [mask](const std::string& p) {
        return value_text(p, mask ? PASSWORD_MASK : std::string_view(p));
    };
    std::string line = "\"" + exe + "\" ";
    line += c.map;
    line += "?listen?SessionName=" + value_text(c.session_name, c.session_name);
    line += "?Port=" + c.port;
    line += "?QueryPort=" + c.query_port;
    // The server listens for its remote console only when told to, and only
    // an admin password lets anyone in.
    if (!c.admin_password.empty()) line += "?RCONEnabled=True";
    line += "?RCONPort=" + c.rcon_port;
    // An empty password is left out: "ServerPassword=" with nothing after it
    // is not certain to mean a public server.
    if (!c.server_password.empty()) line += "?ServerPassword=" + password(c.server_password);
    if (!c.admin_password.empty()) line += "?ServerAdminPassword=" + password(c.admin_password);
    // Switches are found as "-Name=value"; "-Name value" is not seen at all.
    if (!c.max_players.empty()) line += " -WinLiveMaxPlayers=" + c.max_players;
    line += " -NoBattlEye -NoTrust -busycors";
    if (const std::string mods = clean_mod_ids(c.mods); !mods.empty()) line += " -mods=" + mods;
    if (!x.cluster_id.empty()) line += " -clusterid=" + value_text(x.cluster_id, x.cluster_id);
    if (!x.cluster_dir.empty()) line += " -ClusterDirOverride=\"" + cluster_folder(x.cluster_dir) + "\"";
    if (const auto extra = core::trim_unicode_space(x.extra_args); !extra.empty()) {
        line += ' ';
        line += extra;
    }
    return line;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string hex4(unsigned value) {
    const char* digits = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
    return out;
}

// The first character of text that cannot pass, as the message names it.
std::optional<std::string> bad_character(std::string_view text, bool quotes_and_question_marks) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_control(c)) return "控制字符 " + hex4(c);
        if (!quotes_and_question_marks) continue;
        if (c == '"') return std::string("双引号 \"");
        if (c == '?') return std::string("问号 ?");
    }
    return std::nullopt;
}

std::optional<long> whole_number(std::string_view text) {
    long n = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string refused(const std::string& why) { return "无法启动服务器：" + why; }

}  // namespace

std::string start_command_line(const core::LauncherConfig& config, const core::LaunchExtras& extras,
                               const std::string& server_exe) {
    return build(config, extras, server_exe, false);
}

std::string start_command_log_line(const core::LauncherConfig& config, const core::LaunchExtras& extras,
                                   const std::string& server_exe) {
    return build(config, extras, server_exe, true);
}

std::optional<std::string> start_refusal(const core::LauncherConfig& c, const core::LaunchExtras& x) {
    // The map parameter is one token: a blank would end it.
    if (const auto bad = bad_character(c.map, true)) return refused("地图中不能有" + *bad);
    if (c.map.find(' ') != std::string::npos) return refused("地图中不能有空格");
    struct Text {
        const char* field;
        const std::string& value;
    };
    for (const Text& t : {Text{"服务器名称", c.session_name}, Text{"服务器密码", c.server_password},
                          Text{"管理员密码", c.admin_password}})
        if (const auto bad = bad_character(t.value, true)) return refused(std::string(t.field) + "中不能有" + *bad);

    struct Port {
        const char* field;
        const std::string& text;
        long number = 0;
    };
    Port ports[] = {{"游戏端口Port", c.port}, {"查询QueryPort", c.query_port}, {"RCONPort", c.rcon_port}};
    for (Port& p : ports) {
        const auto n = whole_number(p.text);
        if (!n || *n < 1 || *n > 65535)
            return refused(std::string(p.field) + "“" + p.text + "”不是 1 到 65535 之间的整数");
        p.number = *n;
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            if (ports[i].number == ports[j].number)
                return refused(std::string(ports[i].field) + "和" + ports[j].field + "不能相同（都是 " +
                               platform::decimal(ports[i].number) + "）");

    if (!c.max_players.empty()) {
        const auto n = whole_number(c.max_players);
        if (!n || *n < 1) return refused("最大人数“" + c.max_players + "”不是正整数");
    }

    if (const std::string mods = clean_mod_ids(c.mods); !mods.empty()) {
        std::string_view rest = mods;
        for (;;) {
            const std::size_t cut = rest.find(',');
            const std::string_view id = rest.substr(0, cut);
            if (id.empty()) return refused("Mods 中有空的模组ID（多余的逗号）");
            if (!all_digits(id)) return refused("Mods 中的“" + std::string(id) + "”不是模组ID（只能是数字）");
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
    }

    if (const auto bad = bad_character(x.cluster_id, false); bad || x.cluster_id.find('"') != std::string::npos)
        return refused("集群ID中不能有" + bad.value_or("双引号 \""));
    if (const auto bad = bad_character(x.cluster_dir, false); bad || x.cluster_dir.find('"') != std::string::npos)
        return refused("集群目录中不能有" + bad.value_or("双引号 \""));
    if (const auto bad = bad_character(x.extra_args, false)) return refused("额外启动参数中不能有" + *bad);
    // The engine takes the first "-Name=" it finds, which is the tool's own:
    // a repeated switch would be silently ignored.
    const EngineCommandLine extra = read_engine_command_line("exe map " + x.extra_args);
    for (const EngineSwitch& s : engine_switches(extra))
        for (const std::string_view own : OWN_SWITCHES)
            if (same_name(s.name, own.substr(1)))
                return refused("额外启动参数中的 -" + s.name + " 由本工具写入（" + std::string(own) +
                               "），请删去它，在对应的栏中填写");
    return std::nullopt;
}

std::string clean_mod_ids(std::string_view mods) {
    // A Chinese input method gives the full-width comma; the server splits
    // on "," only and takes "123，456" or " 456" for ids it does not know.
    constexpr std::string_view full_width_comma = "\xEF\xBC\x8C";  // U+FF0C
    std::string out;
    for (;;) {
        const std::size_t ascii = mods.find(',');
        const std::size_t wide = mods.find(full_width_comma);
        const std::size_t cut = ascii < wide ? ascii : wide;
        out += core::trim_unicode_space(mods.substr(0, cut));
        if (cut == std::string_view::npos) return out;
        out += ',';
        mods.remove_prefix(cut + (cut == ascii ? 1 : full_width_comma.size()));
    }
}

std::string log_form(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ' ';
        out += args[i];
    }
    return out;
}

}  // namespace server
