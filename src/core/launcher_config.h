// The launcher settings record: nine text members, in file order.
#pragma once

#include <string>

namespace core {

struct LauncherConfig {
    std::string map;
    std::string session_name;
    std::string port;
    std::string query_port;
    std::string rcon_port;
    std::string server_password;
    std::string admin_password;
    std::string max_players;
    std::string mods;

    bool operator==(const LauncherConfig&) const = default;
};

inline const LauncherConfig DEFAULT_CONFIG{
    "TheIsland_WP", "DBB", "7777", "8888", "9999", "", "", "70", "",
};

}  // namespace core
