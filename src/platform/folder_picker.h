// The system's folder picker, through a seam so a test can answer it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The folder chosen, or none when the picker was closed without one. Opens
// at start when that folder exists.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start);

using FolderPicker = std::function<std::optional<std::string>(const std::string& title, const std::string& start)>;
// Replaces the picker (an empty one restores it); returns the one in place.
FolderPicker set_folder_picker(FolderPicker picker);

}  // namespace platform
