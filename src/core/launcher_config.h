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

// What the first tab adds to the server's command line beyond the launcher
// settings; kept in utils\quorvane.json, so config.json keeps its layout.
struct LaunchExtras {
    std::string cluster_id;   // "集群ID"
    std::string cluster_dir;  // "集群目录"
    std::string extra_args;   // "额外启动参数", appended as typed

    bool operator==(const LaunchExtras&) const = default;
};

}  // namespace core
