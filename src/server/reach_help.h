// The text of "玩家找不到服务器？": what players need to reach the server
// from this PC, and what the tool's own checks found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ipv4_addresses.h"
#include "server/firewall.h"
#include "server/port_check.h"

namespace server {

struct ReachFacts {
    std::vector<platform::Ipv4Address> addresses;  // this PC's, loopback left out
    std::optional<std::string> addresses_error;    // why they could not be read
    std::string session_name;
    std::string game_port;
    bool server_password = false;               // players must show password-protected servers
    std::vector<PortFinding> port_check;        // the last start's; empty before one
    std::optional<FirewallOutcome> firewall;    // the last "放行防火墙"; none before one
};

class Supervisor;

// The facts as they stand: this PC's addresses now, the settings' session
// name, game port and server password, and what the supervisor's last start
// and the firewall's last operation found.
ReachFacts current_reach_facts(const core::LauncherConfig& config, const Supervisor& supervisor,
                               const Firewall& firewall);

// The whole text, in numbered parts: the addresses, the router (only the game
// port, UDP; neither the query port nor the RCON port), the firewall, the
// in-game filters, the certificates, the wait for start-up, the last checks.
std::string reach_help_text(const ReachFacts& facts);

}  // namespace server
