// The server's command line: never a crash, and whatever settings the start
// does not refuse reach the engine's reading of the written line whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "server/engine_command_line.h"
#include "server/launch_command.h"

using namespace quorvane_fuzz;

namespace {

std::optional<std::string> or_none(const std::string& v) {
    return v.empty() ? std::nullopt : std::optional<std::string>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Eleven fields separated by NUL bytes; missing ones are empty.
    std::vector<std::string> f(11);
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (++at == f.size()) break;
            continue;
        }
        f[at] += static_cast<char>(data[i]);
    }
    const core::LauncherConfig c{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
    // No extra arguments: they are the user's own and are read as typed.
    const core::LaunchExtras x{f[9], f[10], ""};
    const std::string exe = "C:\\a b\\ArkAscendedServer.exe";
    const std::string line = server::start_command_line(c, x, exe);
    const auto read = server::read_engine_command_line(line);
    (void)server::engine_switches(read);
    (void)server::read_engine_command_line(std::string_view(reinterpret_cast<const char*>(data), size));
    if (server::start_refusal(c, x)) return 0;
    check(read.map == c.map, "map");
    check(read.option("SessionName") == c.session_name, "session name");
    check(read.option("Port") == c.port, "port");
    check(read.option("QueryPort") == c.query_port, "query port");
    check(read.option("RCONPort") == c.rcon_port, "RCON port");
    check(read.option("ServerPassword") == or_none(c.server_password), "server password");
    check(read.option("ServerAdminPassword") == or_none(c.admin_password), "admin password");
    check(read.switch_value("WinLiveMaxPlayers") == or_none(c.max_players), "player limit");
    check(read.switch_value("mods") == or_none(server::clean_mod_ids(c.mods)), "mods");
    check(read.switch_value("clusterid") == or_none(x.cluster_id), "cluster id");
    check(read.has_flag("NoBattlEye") && read.has_flag("NoTrust") && read.has_flag("busycors"), "flags");
    (void)server::start_command_log_line(c, x, exe);
    return 0;
}
