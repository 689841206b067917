// The dedicated server's argument list, built from the launcher settings, and
// the form of it that the activity log shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/launcher_config.h"

namespace server {

// What stands between the quotes of a non-empty password in the log form.
inline constexpr std::string_view PASSWORD_MASK = "********";

// server_exe, the "?"-joined map parameter ("?RCONEnabled=True" before
// "?RCONPort=" when the admin password is not empty), the fixed switches, and
// "-mods" with the mod ids (clean_mod_ids) when there are any. Other values go
// in exactly as given.
std::vector<std::string> build_start_cmd(const core::LauncherConfig& config,
                                         const std::string& server_exe);

// The mod ids as the server reads them: full-width commas made ",", white
// space around each id dropped; everything else as typed.
std::string clean_mod_ids(std::string_view mods);

// The same arguments joined with single blanks, unquoted, with each non-empty
// password replaced by PASSWORD_MASK. For the log only.
std::string start_cmd_log_form(const core::LauncherConfig& config,
                               const std::string& server_exe);

// An argument list as the log shows it: joined with single blanks, with no
// quoting and no escaping.
std::string log_form(const std::vector<std::string>& args);

#ifdef _WIN32
// Both read the settings as the source gives them now (launch_settings) and take
// core::paths().server_exe; the settings file is not read.
std::vector<std::string> get_start_cmd();
std::string get_start_cmd_log_form();
#endif

}  // namespace server
