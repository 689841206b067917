#include "server/launch_command.h"

#include "platform/unicode_space.h"

namespace server {
namespace {

// The 17 pieces of the map parameter; the log form passes the mask in place
// of each non-empty password.
std::string map_params(const core::LauncherConfig& c, std::string_view server_pwd,
                       std::string_view admin_pwd) {
    std::string p;
    p += c.map;
    p += "?listen?SessionName=";
    p += c.session_name;
    p += "?Port=";
    p += c.port;
    p += "?QueryPort=";
    p += c.query_port;
    // The server listens for its remote console only when told to, and only
    // an admin password lets anyone in.
    if (!c.admin_password.empty()) p += "?RCONEnabled=True";
    p += "?RCONPort=";
    p += c.rcon_port;
    p += "?ServerPassword=\"";
    p += server_pwd;
    p += "\"?ServerAdminPassword=\"";
    p += admin_pwd;
    p += '"';
    return p;
}

std::vector<std::string> args_with(const core::LauncherConfig& c, const std::string& server_exe,
                                   std::string params) {
    std::vector<std::string> args{server_exe,    std::move(params), "-WinLiveMaxPlayers",
                                  c.max_players, "-NoBattlEye",     "-NoTrust",
                                  "-busycors"};
    if (!c.mods.empty()) {
        args.emplace_back("-mods");
        args.push_back(clean_mod_ids(c.mods));
    }
    return args;
}

std::string_view masked(const std::string& password) {
    return password.empty() ? std::string_view{} : PASSWORD_MASK;
}

}  // namespace

std::vector<std::string> build_start_cmd(const core::LauncherConfig& config,
                                         const std::string& server_exe) {
    return args_with(config, server_exe,
                     map_params(config, config.server_password, config.admin_password));
}

std::string start_cmd_log_form(const core::LauncherConfig& config,
                               const std::string& server_exe) {
    return log_form(args_with(config, server_exe,
                              map_params(config, masked(config.server_password),
                                         masked(config.admin_password))));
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
        out += platform::trim_unicode_space(mods.substr(0, cut));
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
