// What start-up takes from utils\quorvane.json, from one read of the file.
#pragma once

#include <string>
#include <vector>

#include "core/launcher_config.h"
#include "core/paths.h"
#include "settings/hosting_settings.h"
#include "settings/tool_options.h"

namespace settings {

struct ToolFile {
    ToolOptions options;
    HostingSettings hosting;
    core::LaunchExtras extras;
    std::vector<std::string> console_history;
};

// No file, or one that cannot be read: the defaults of each, silently.
ToolFile load_tool_file(const core::AppPaths& paths);

}  // namespace settings
