// What the fields of the server settings form show for a loaded file, and the
// record that the fields' texts make. The window side is server_tab.h.
#pragma once

#include <string>
#include <string_view>

#include "settings/config_file.h"
#include "core/launcher_config.h"

namespace server_tab {

// Grey hint in the mods field while it is empty (two blanks before the last
// part are intended).
inline constexpr std::string_view mods_placeholder =
    "请输入模组ID例如：12345,22333  用逗号分隔";

// The nine field texts, in record order, as the form shows them: the map as
// its display name, absent members as the form's fallbacks, and empty mods as
// mods_placeholder.
core::LauncherConfig form_texts(const settings::LoadedConfig& loaded);

// The record from the nine field texts: the map through its display name, the
// mods without the placeholder and trimmed of Unicode white space, everything
// else exactly as typed.
core::LauncherConfig config_from_form_texts(const core::LauncherConfig& texts);
// The record's mods from the mods field's text (the map's id is map_id_for).
std::string mods_from_form_text(std::string_view text);

}  // namespace server_tab
