// The server's build ids: the public one from SteamCMD's app information, the
// installed one from SteamCMD's app manifest, and what the check says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr std::string_view SERVER_APP_ID = "2430930";

// The arguments after the program that make SteamCMD print the app information.
std::vector<std::string> app_info_args(const std::string& steamcmd_exe);

// A build id is decimal digits only; anything else reads as none.
std::optional<std::string> public_build_id(std::string_view app_info_output);
std::optional<std::string> installed_build_id(std::string_view manifest_text);

// Whether the public build differs from the installed one, and the log line.
struct UpdateCheck {
    bool update_available = false;
    std::string message;
};
UpdateCheck compare_builds(const std::string& installed, const std::string& available);

}  // namespace server
