/*
 * Saves the hosting settings by giving the shared file rewriter a callback that edits the text it
 * receives.
 */
#include "settings/hosting_settings_file.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

platform::Result<void> save_hosting_settings(const core::AppPaths& paths, const HostingSettings& s) {
    return rewrite_tool_file(paths, [&](std::string_view old) { return file_text_with_hosting(old, s); });
}

}  // namespace settings
