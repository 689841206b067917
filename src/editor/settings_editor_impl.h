// Internals shared by the settings editor files of editor/.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "editor/settings_editor.h"
#include "editor/settings_tab.h"
#include "ini/save.h"
#include "platform/dialogs.h"

namespace editor {

inline void show(const DialogSpec& d) { platform::show_dialog(d.kind, d.title, d.text); }

// The paths and writer of each tab.
struct TabFiles {
    std::string working;
    std::string server;
    ini::SaveReport (*save)(const core::AppPaths&, const core::Log&, const ini::ConfigDict&, std::function<bool()>,
                            const std::vector<std::string>&);
};

TabFiles files_of(const SettingsTab& tab);

// Whether the server runs now; a failed check counts as not running.
bool server_is_running(const SettingsTab& tab);

// The line stands first in the column, above the first section, while it
// has something to say.
void place_notice(SettingsTab& tab);
void set_notice(SettingsTab& tab, std::string text);
// What the line above the sections says now: an unread working copy, or a
// server copy that differs from it.
std::string current_notice(const SettingsTab& tab, const std::optional<std::string>& working_bytes);
// The line anew, from the files as they are now.
void refresh_notice(SettingsTab& tab);

// The button actions of a tab.
void save_tab(SettingsTab& tab);
void reload_tab(SettingsTab& tab);
void open_in_notepad(SettingsTab& tab);

// Both copies into a new backup folder; a failure is shown and stops the caller.
bool backup_before(SettingsTab& tab, std::string_view what);

}  // namespace editor
