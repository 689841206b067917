// The dedicated server's command line, built from the launcher settings, the
// refusals of what could not reach it intact, and the form of it that the
// activity log shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/launcher_config.h"

namespace server {

// What stands in place of a non-empty password in the log form.
inline constexpr std::string_view PASSWORD_MASK = "********";

// The whole command line as hosts write it in a batch file, for the engine's
// reading (engine_command_line.h), never the C runtime's:
//   "<exe>" <map>?listen?SessionName=<name>?Port=<p>?QueryPort=<q>
//   [?RCONEnabled=True]?RCONPort=<r>[?ServerPassword=<pw>][?ServerAdminPassword=<apw>]
//   [-WinLiveMaxPlayers=<n>] -NoBattlEye -NoTrust -busycors [-mods=<ids>]
//   [-clusterid=<id>] [-ClusterDirOverride="<folder>"] [<extra arguments>]
// Values are written bare, in plain double quotes only when they hold a
// blank; nothing is escaped. An empty password, player limit, mod list or
// cluster field leaves its part out; "?RCONEnabled=True" stands only with an
// admin password. Settings that start_refusal refuses give a line the server
// would misread.
std::string start_command_line(const core::LauncherConfig& config, const core::LaunchExtras& extras,
                               const std::string& server_exe);

// The same line with each non-empty password replaced by PASSWORD_MASK. For
// the log only.
std::string start_command_log_line(const core::LauncherConfig& config, const core::LaunchExtras& extras,
                                   const std::string& server_exe);

// Why these settings cannot reach the server intact, in the user's words,
// naming the field and the character or value; none when they can. A double
// quote, "?" or a control character in the session name or a password; a
// port that is no whole number from 1 to 65535, or two equal ports; a player
// limit that is no positive whole number; a mod id that is not digits; a
// switch the tool writes repeated in the extra arguments.
std::optional<std::string> start_refusal(const core::LauncherConfig& config, const core::LaunchExtras& extras);

// The switches the tool writes itself; the extra arguments may not repeat one.
inline constexpr std::string_view OWN_SWITCHES[] = {"-WinLiveMaxPlayers", "-mods", "-clusterid",
                                                    "-ClusterDirOverride", "-NoBattlEye"};

// The mod ids as the server reads them: full-width commas made ",", white
// space around each id dropped; everything else as typed.
std::string clean_mod_ids(std::string_view mods);

// An argument list as the log shows it: joined with single blanks, with no
// quoting and no escaping.
std::string log_form(const std::vector<std::string>& args);


}  // namespace server
