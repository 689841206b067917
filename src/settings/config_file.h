// The launcher settings file: its text to a loaded record, a record to its
// 11-line text, and the reading and writing of utils\config.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/launcher_config.h"

namespace settings {

using core::DEFAULT_CONFIG;
using core::LauncherConfig;

// What the file held: each member as text, or empty when the file lacks it.
// Members the record does not have are dropped here; the form ignores them.
// A number is kept as its JSON text (7777 gives "7777"); true, false, null, an
// array or an object counts as absent, so the form shows that field's default.
struct LoadedConfig {
    std::optional<std::string> map;
    std::optional<std::string> session_name;
    std::optional<std::string> port;
    std::optional<std::string> query_port;
    std::optional<std::string> rcon_port;
    std::optional<std::string> server_password;
    std::optional<std::string> admin_password;
    std::optional<std::string> max_players;
    std::optional<std::string> mods;

    bool operator==(const LoadedConfig&) const = default;
};

// Every member present, with the record's values.
LoadedConfig loaded_from(const LauncherConfig& config);

// The file's bytes to what it held. Anything that is not one well-formed JSON
// object in UTF-8 without a byte-order mark, followed by nothing but blanks,
// tabs, CR and LF, gives a fresh copy of DEFAULT_CONFIG. A duplicate key
// yields its later value.
LoadedConfig parse_config_text(std::string_view bytes);

// Why those bytes give the defaults, in the user's words: a byte-order mark,
// not UTF-8, the JSON error and where it stands, or no object at the top;
// nullopt for a usable file.
std::optional<std::string> config_text_problem(std::string_view bytes);

// The record as the file's 11 lines, CR LF between them, none after "}".
std::string config_file_text(const LauncherConfig& config);

#ifdef _WIN32
// Reads CONFIG_FILE; a missing or unusable file gives the defaults, silently.
LoadedConfig load_config();
// Replaces CONFIG_FILE and tells the user the outcome in a dialog.
void save_config(const LauncherConfig& config);

// load_config, and why a CONFIG_FILE that is there could not be used
// (nullopt when it was usable or is missing).
struct ConfigLoad {
    LoadedConfig config;
    std::optional<std::string> problem;
};
ConfigLoad load_config_checked();
// save_config with one more line under "配置已保存" (a backup made first);
// true when the file was written.
bool save_config_noting(const LauncherConfig& config, const std::string& note);
#endif

}  // namespace settings
