// utils\quorvane.json on disk, for the hosting settings.
#pragma once

#include <optional>
#include <string>

#include "settings/hosting_settings.h"

namespace settings {

// No file, or one that cannot be read: the defaults.
HostingSettings load_hosting_settings();
// Keeps the file's other members; the reason in words when it could not save.
std::optional<std::string> save_hosting_settings(const HostingSettings& s);

}  // namespace settings
