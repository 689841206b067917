/*
 * Converts loaded settings into the form's texts and those texts back into a record. Only the map
 * and the mods are translated on the way back; the other members are copied as typed, with no
 * check here.
 */
#include "server_tab/server_form.h"

#include "core/unicode_space.h"
#include "server_tab/map_options.h"

namespace server_tab {

core::LauncherConfig form_texts(const settings::LoadedConfig& loaded) {
    // The form's fallbacks are the defaults of the record.
    const auto& d = core::DEFAULT_CONFIG;
    core::LauncherConfig t;
    t.map = map_display_name(loaded.map.value_or(d.map));
    t.session_name = loaded.session_name.value_or(d.session_name);
    t.port = loaded.port.value_or(d.port);
    t.query_port = loaded.query_port.value_or(d.query_port);
    t.rcon_port = loaded.rcon_port.value_or(d.rcon_port);
    t.server_password = loaded.server_password.value_or(d.server_password);
    t.admin_password = loaded.admin_password.value_or(d.admin_password);
    t.max_players = loaded.max_players.value_or(d.max_players);
    // Falls back to empty text, not to the record's default, so absent and empty mods both end up
    // as the placeholder.
    t.mods = loaded.mods.value_or("");
    if (t.mods.empty()) t.mods = mods_placeholder;
    return t;
}

std::string mods_from_form_text(std::string_view text) {
    // Compared before trimming, and only as a whole, so the hint never reaches the record as mod
    // ids.
    if (text == mods_placeholder) text = {};
    return std::string(core::trim_unicode_space(text));
}

core::LauncherConfig config_from_form_texts(const core::LauncherConfig& texts) {
    core::LauncherConfig c = texts;
    c.map = map_id_for(texts.map);
    c.mods = mods_from_form_text(texts.mods);
    return c;
}

}  // namespace server_tab
