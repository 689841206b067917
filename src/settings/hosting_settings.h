// Settings of the hands-off hosting: the daily restart, updating when a new
// build is out, how many world backups to keep. They live in utils\quorvane.json
// under "hosting", beside whatever else that file holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace settings {

struct HostingSettings {
    // Minutes after midnight, local time; none: no daily restart.
    std::optional<int> daily_restart;
    bool auto_update = false;
    int keep_backups = 20;
    friend bool operator==(const HostingSettings&, const HostingSettings&) = default;
};

inline constexpr std::string_view HOSTING_KEY = "hosting";

// {"daily_restart": "04:30" or null, "auto_update": false, "keep_backups": 20}
nlohmann::json hosting_to_json(const HostingSettings& s);
// Lenient: a member that is missing or of the wrong kind keeps its default.
HostingSettings hosting_from_json(const nlohmann::json& j);

// "4:30", "04:30" and "04：30" (a full-width colon) read as 270; anything
// else, or a time past 23:59, as none.
std::optional<int> parse_clock_time(std::string_view text);
// 270 as "04:30".
std::string clock_time_text(int minutes);

// The settings in a whole quorvane.json; a broken file gives the defaults.
HostingSettings hosting_from_file_text(std::string_view text);
// The file with the settings put in and every other member kept; none when
// the old text is not a JSON object (it is not overwritten then). Empty old
// text is a new file.
std::optional<std::string> file_text_with_hosting(std::string_view old_text, const HostingSettings& s);

}  // namespace settings
