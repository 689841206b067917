/*
 * Both lookups scan MAP_OPTIONS and hand back unmatched text unchanged, so a map outside the list
 * survives the way through the form.
 */
#include "server_tab/map_options.h"

namespace server_tab {

std::string map_display_name(std::string_view map_id) {
    for (const auto& o : MAP_OPTIONS) {
        if (o.map_id == map_id) return std::string(o.display_name);
    }
    return std::string(map_id);
}

std::string map_id_for(std::string_view shown) {
    for (const auto& o : MAP_OPTIONS) {
        if (o.display_name == shown) return std::string(o.map_id);
    }
    return std::string(shown);
}

}  // namespace server_tab
