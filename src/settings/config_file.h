// The launcher settings file: its text to a loaded record, a record to its
// 11-line text, and the reading and writing of utils\config.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "core/launcher_config.h"

namespace settings {

using core::DEFAULT_CONFIG;
using core::LauncherConfig;

// What the file held: each member as text, or empty when the file lacks it.
// Members the record does not have are dropped here; the form ignores them.
// A number is kept as its JSON text (7777 gives "7777"); true, false, null, an
// array, an object or a number beyond double range counts as absent, so the
// form shows that field's default (and the read names the member).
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
// not UTF-8, the JSON error by line and column and what was expected there
// (never the text around it: it may be a password), or no object at the top;
// nullopt for a usable file.
std::optional<std::string> config_text_problem(std::string_view bytes);

// One member the file held as something the record cannot keep.
struct UnusableMember {
    std::string_view key;   // "mods"
    std::string_view kind;  // "数组"
    bool operator==(const UnusableMember&) const = default;
};

// What the bytes give, and everything of theirs the form will not show: why
// the whole file is unusable (then config is the defaults), or the members
// whose values are not text or a number, in the record's order.
struct ConfigRead {
    LoadedConfig config;
    std::optional<std::string> problem;
    std::vector<UnusableMember> unusable;
};
ConfigRead read_config_text(std::string_view bytes);

// "mods（数组）、port（超出范围的数字）".
std::string unusable_members_text(const std::vector<UnusableMember>& unusable);

// The record as the file's 11 lines, CR LF between them, none after "}".
std::string config_file_text(const LauncherConfig& config);

#ifdef _WIN32
// Reads CONFIG_FILE; a missing or unusable file gives the defaults, silently.
LoadedConfig load_config(const core::AppPaths& paths);
// Replaces CONFIG_FILE, keeping the file it replaces in utils\backups first
// (logged; a backup that fails writes nothing), and tells the user the
// outcome in a dialog. With a backup made and `kept` given, the dialog says
// under "配置已保存": kept, then where the copy went. True when written.
bool save_config(const core::AppPaths& paths, const core::Log& log, const LauncherConfig& config,
                 std::string_view kept = {});

// load_config, and why a CONFIG_FILE that is there could not be used
// (nullopt when it was usable or is missing), and its unusable members.
struct ConfigLoad {
    LoadedConfig config;
    std::optional<std::string> problem;
    std::vector<UnusableMember> unusable;
};
ConfigLoad load_config_checked(const core::AppPaths& paths);
#endif

}  // namespace settings
