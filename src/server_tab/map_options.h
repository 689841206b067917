// The maps offered by the map chooser, and the translation between what it
// shows and the map id that the file and the server take.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace server_tab {

struct MapOption {
    std::string_view display_name;
    std::string_view map_id;
};

inline constexpr std::array<MapOption, 9> MAP_OPTIONS{{
    {"孤岛 (TheIsland_WP)", "TheIsland_WP"},
    {"焦土 (ScorchedEarth_WP)", "ScorchedEarth_WP"},
    {"畸变 (Aberration_WP)", "Aberration_WP"},
    {"灭绝 (Extinction_WP)", "Extinction_WP"},
    {"仙境 (Ragnarok_WP)", "Ragnarok_WP"},
    {"莱坦尼娅 (LostColony_WP)", "LostColony_WP"},
    {"瓦尔盖罗 (Valguero_WP)", "Valguero_WP"},
    {"中心岛 (TheCenter_WP)", "TheCenter_WP"},
    {"Astraeos (Astraeos_WP)", "Astraeos_WP"},
}};

// Display name of the first option with exactly this id; an unknown id is
// shown as it is.
std::string map_display_name(std::string_view map_id);
// Map id of the first option with exactly this display name; any other text
// is taken as a map id as it is.
std::string map_id_for(std::string_view shown);

}  // namespace server_tab
