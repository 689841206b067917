// utils\quorvane.json on disk, for the hosting settings.
#pragma once

#include "core/paths.h"
#include "platform/result.h"
#include "settings/hosting_settings.h"

namespace settings {

// Keeps the file's other members. A failure's text is the whole reason in
// words, the path of the file in it.
platform::Result<void> save_hosting_settings(const core::AppPaths& paths, const HostingSettings& s);

}  // namespace settings
