// What the server stand-in understood of its command line, as it wrote it to
// understood-<pid>.rec (see fake_server.cpp). Header-only, for the tests.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/launcher_config.h"
#include "server/launch_command.h"
#include "test_support.h"

namespace quorvane_test {

struct Understood {
    bool found = false;
    std::string map;
    // kind ("option", "bare", "switch", "flag"), name, value; in order.
    struct Item {
        std::string kind, name, value;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;

    std::optional<std::string> get(const std::string& kind, const std::string& name) const {
        for (const auto& i : items)
            if (i.kind == kind && i.name == name) return i.value;
        return std::nullopt;
    }
    std::optional<std::string> option(const std::string& key) const { return get("option", key); }
    std::optional<std::string> switch_value(const std::string& name) const { return get("switch", name); }
    bool flag(const std::string& name) const { return get("flag", name).has_value(); }
    // "key=value" for each option, "-name=value" for each switch, "-name" for
    // each flag, "key" for a bare option, in order; for whole comparisons.
    std::vector<std::string> lines() const {
        std::vector<std::string> out{"map " + map};
        for (const auto& i : items) {
            if (i.kind == "option") out.push_back("?" + i.name + "=" + i.value);
            if (i.kind == "bare") out.push_back("?" + i.name);
            if (i.kind == "switch") out.push_back("-" + i.name + "=" + i.value);
            if (i.kind == "flag") out.push_back("-" + i.name);
        }
        return out;
    }
};

inline Understood read_understood(const std::string& dir, unsigned long pid) {
    Understood u;
    std::string bytes;
    if (!read_whole(w(dir + "\\understood-" + std::to_string(pid) + ".rec"), bytes)) return u;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        fields.push_back(bytes.substr(start, i - start));
        start = i + 1;
    }
    u.found = true;
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        if (fields[i] == "map") u.map = fields[i + 2];
        else u.items.push_back({fields[i], fields[i + 1], fields[i + 2]});
    }
    return u;
}

// What the stand-in should understand of a start from these settings, in the
// form of Understood::lines(), written out from the settings (not read back
// with the engine reader): its map, every option and every switch, in order.
// extra: what the extra arguments add.
inline std::vector<std::string> understanding_of(const core::LauncherConfig& c, const core::LaunchExtras& x = {},
                                                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> u{"map " + c.map, "?listen", "?SessionName=" + c.session_name, "?Port=" + c.port,
                               "?QueryPort=" + c.query_port};
    if (!c.admin_password.empty()) u.push_back("?RCONEnabled=True");
    u.push_back("?RCONPort=" + c.rcon_port);
    if (!c.server_password.empty()) u.push_back("?ServerPassword=" + c.server_password);
    if (!c.admin_password.empty()) u.push_back("?ServerAdminPassword=" + c.admin_password);
    if (!c.max_players.empty()) u.push_back("-WinLiveMaxPlayers=" + c.max_players);
    for (const char* flag : {"-NoBattlEye", "-NoTrust", "-busycors"}) u.emplace_back(flag);
    if (!c.mods.empty()) u.push_back("-mods=" + server::clean_mod_ids(c.mods));
    if (!x.cluster_id.empty()) u.push_back("-clusterid=" + x.cluster_id);
    if (!x.cluster_dir.empty()) u.push_back("-ClusterDirOverride=" + x.cluster_dir);
    u.insert(u.end(), extra.begin(), extra.end());
    return u;
}

}  // namespace quorvane_test
