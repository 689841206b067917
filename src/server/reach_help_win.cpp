/*
 * Collects what the help text needs in one value: the PC's addresses, read at the call, the
 * relevant settings, and the last results held by the supervisor and the firewall.
 */
#include "server/reach_help.h"

#include <utility>

#include "server/supervision.h"

namespace server {

ReachFacts current_reach_facts(const core::LauncherConfig& config, const Supervisor& supervisor,
                               const Firewall& firewall) {
    ReachFacts f;
    auto addresses = platform::ipv4_addresses();
    if (addresses.ok())
        f.addresses = std::move(addresses).value();
    else
        f.addresses_error = addresses.error().text;
    f.session_name = config.session_name;
    f.game_port = config.port;
    // Only whether a password is set is passed on.
    f.server_password = !config.server_password.empty();
    f.port_check = supervisor.last_port_check();
    f.firewall = firewall.last_outcome();
    return f;
}

}  // namespace server
