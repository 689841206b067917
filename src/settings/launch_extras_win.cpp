/*
 * Connects the text functions for the launch fields to the file on disk. Loading hides a failed
 * read behind empty fields, while saving returns the rewriter's result to the caller.
 */
#include "settings/launch_extras.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "settings/tool_options.h"

namespace settings {

core::LaunchExtras load_launch_extras(const core::AppPaths& paths) {
    const auto bytes = platform::read_file(tool_options_file(paths));
    if (bytes.failed()) return {};
    return launch_extras_from_file_text(bytes.value());
}

platform::Result<void> save_launch_extras(const core::AppPaths& paths, const core::LaunchExtras& extras) {
    return rewrite_tool_file(paths, [&](std::string_view old) { return file_text_with_launch_extras(old, extras); });
}

}  // namespace settings
